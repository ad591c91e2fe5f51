/*
 * Swaps red and blue pixel by pixel; a rectangle goes row by row through the same loop.
 */
#include "platform/win32/dib_pixels.h"

namespace platform::win32 {

void CanvasToDib(const std::uint32_t* canvas, std::uint32_t* dib, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint32_t v = canvas[i];
    // For example, 0xFF332211 becomes 0x00112233: green stays in place and the top byte is
    // dropped.
    dib[i] = ((v & 0xFFu) << 16) | (v & 0xFF00u) | ((v >> 16) & 0xFFu);
  }
}

void CanvasRectToDib(const std::uint32_t* canvas, std::uint32_t* dib, int width, const Rect& r) {
  for (int y = r.Y; y < r.Y + r.H; ++y) {
    const std::size_t at = static_cast<std::size_t>(y) * width + r.X;
    CanvasToDib(canvas + at, dib + at, static_cast<std::size_t>(r.W));
  }
}

}  // namespace platform::win32
