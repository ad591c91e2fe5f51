#pragma once
// The canvas's pixels as a 32-bit device-independent bitmap wants them.

#include <cstddef>
#include <cstdint>

namespace platform::win32 {

/// Copies count canvas pixels (R | G << 8 | B << 16) into a 32-bit DIB's order
/// (B | G << 8 | R << 16), the unused top byte 0.
void CanvasToDib(const std::uint32_t* canvas, std::uint32_t* dib, std::size_t count);

}  // namespace platform::win32
