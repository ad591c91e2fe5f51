#include "platform/win32/dib_pixels.h"

namespace platform::win32 {

void CanvasToDib(const std::uint32_t* canvas, std::uint32_t* dib, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint32_t v = canvas[i];
    dib[i] = ((v & 0xFFu) << 16) | (v & 0xFF00u) | ((v >> 16) & 0xFFu);
  }
}

}  // namespace platform::win32
