#pragma once
// The canvas's pixels as a 32-bit device-independent bitmap wants them.

#include "render/canvas.h"

namespace platform::win32 {

/// The canvas order whose stored pixels are a 32-bit bitmap's as they are (B | G << 8 |
/// R << 16, the top byte 0), so that the canvas itself is the bitmap the window is painted
/// from and a frame converts nothing.
constexpr render::PixelOrder DibOrder{16, 8, 0, 0};

}  // namespace platform::win32
