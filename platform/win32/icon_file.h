#pragma once
// The Windows icon file: a header, a directory of images and the images, each a bitmap header,
// an optional palette, a colour bitmap and a 1-bit transparency mask. Written by the build-time
// generator on the build machine, so standard C++ only; the resource compiler turns the file
// into an icon group of Vornel.scr.

#include <cstdint>
#include <vector>

namespace platform::win32 {

/// One image of an icon file, its bitmaps as stored: rows bottom up, each padded to whole
/// 32-bit words.
struct IconFileImage {
  int Width = 0;   // 1 to 256
  int Height = 0;  // 1 to 256
  int BitsPerPixel = 0;
  /// The directory's colour count (0 for 256 colours or more).
  int DirectoryColours = 0;
  /// Whether the directory names the planes and bits per pixel; left 0, the image's own header
  /// gives them.
  bool DirectoryDepth = false;
  std::vector<std::uint8_t> Palette;  // blue, green, red, 0 per entry; empty above 8 bits
  std::vector<std::uint8_t> Colour;
  std::vector<std::uint8_t> Mask;     // set bits: transparent
};

/// Bytes of one row of a bitmap of this width and depth, padded to whole 32-bit words.
std::size_t BitmapRowBytes(int width, int bitsPerPixel);

/// The icon file's bytes, its images in the order given.
std::vector<std::uint8_t> IconFile(const std::vector<IconFileImage>& images);

/// A 32-bit image (blue, green, red, alpha) of a square of side x side pixels given top down as
/// red, green, blue, alpha. Its mask marks the fully transparent pixels, for the programs that
/// read the mask rather than the alpha.
IconFileImage TrueColourImage(int side, const std::vector<std::uint8_t>& rgba);

}  // namespace platform::win32
