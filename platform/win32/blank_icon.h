#pragma once
// The saver window's pointer image: a standard Windows icon file with one 32 x 32 image whose
// every pixel is transparent. Built from its description rather than copied, and written to a
// file at build time, from which the resource compiler takes it.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform::win32 {

/// Size in bytes of the whole icon file.
inline constexpr std::size_t BlankIconFileSize = 766;

/// The icon file's bytes: header, one directory entry, a 4-bit image with the 16-colour
/// palette, an all-zero colour bitmap and an all-set transparency mask.
std::vector<std::uint8_t> BlankIconFile();

}  // namespace platform::win32
