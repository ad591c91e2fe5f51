#pragma once
// The canvas's pixels as a 32-bit device-independent bitmap wants them.

#include <cstddef>
#include <cstdint>

#include "platform/canvas.h"

namespace platform::win32 {

/// Copies count canvas pixels (R | G << 8 | B << 16) into a 32-bit DIB's order
/// (B | G << 8 | R << 16), the unused top byte 0.
void CanvasToDib(const std::uint32_t* canvas, std::uint32_t* dib, std::size_t count);

/// Copies the pixels of a rectangle of the canvas into the same rectangle of a bitmap of the
/// canvas's size (rows of width pixels, top down), converting them as CanvasToDib does; the
/// rest of the bitmap is left as it was.
void CanvasRectToDib(const std::uint32_t* canvas, std::uint32_t* dib, int width, const Rect& r);

}  // namespace platform::win32
