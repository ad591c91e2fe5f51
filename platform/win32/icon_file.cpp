/*
 * Builds an icon file in memory in two passes over the same images: first the directory, its
 * offsets worked out from sizes alone, then each image's header and bitmaps. The two passes must
 * agree on every image's size, or the directory would point at the wrong bytes. TrueColourImage
 * prepares an image that meets the size asserts in IconFile, as both take their row padding from
 * BitmapRowBytes.
 */
#include "platform/win32/icon_file.h"

#include <cassert>

namespace platform::win32 {
namespace {

constexpr std::size_t HeaderSize = 6;
constexpr std::size_t DirectoryEntrySize = 16;
constexpr std::size_t BitmapHeaderSize = 40;

class Writer {
 public:
  explicit Writer(std::vector<std::uint8_t>& out) : out_(out) {}
  void U8(std::uint8_t v) { out_.push_back(v); }
  // Low byte first, whatever the build machine's byte order: 0x0128 goes out as 28 01.
  void U16(std::uint16_t v) {
    U8(static_cast<std::uint8_t>(v & 0xFF));
    U8(static_cast<std::uint8_t>(v >> 8));
  }
  void U32(std::uint32_t v) {
    U16(static_cast<std::uint16_t>(v & 0xFFFF));
    U16(static_cast<std::uint16_t>(v >> 16));
  }
  void Bytes(const std::vector<std::uint8_t>& v) { out_.insert(out_.end(), v.begin(), v.end()); }

 private:
  std::vector<std::uint8_t>& out_;
};

// Must count exactly what the second loop of IconFile writes for an image.
std::size_t ImageSize(const IconFileImage& image) {
  return BitmapHeaderSize + image.Palette.size() + image.Colour.size() + image.Mask.size();
}

}  // namespace

std::size_t BitmapRowBytes(int width, int bitsPerPixel) {
  // Rounds up to whole words: 33 pixels at 1 bit give (33 + 31) / 32 = 2 words, so 8 bytes.
  return (static_cast<std::size_t>(width) * bitsPerPixel + 31) / 32 * 4;
}

std::vector<std::uint8_t> IconFile(const std::vector<IconFileImage>& images) {
  std::vector<std::uint8_t> bytes;
  Writer w(bytes);

  // Icon header: reserved, type 1 (icon), the number of images.
  w.U16(0);
  w.U16(1);
  w.U16(static_cast<std::uint16_t>(images.size()));

  // Image data starts after the whole directory: with two images, at 6 + 2 * 16 = 38.
  std::size_t offset = HeaderSize + DirectoryEntrySize * images.size();
  for (const IconFileImage& image : images) {
    assert(image.Width >= 1 && image.Width <= 256 && image.Height >= 1 && image.Height <= 256);
    assert(image.Colour.size() == BitmapRowBytes(image.Width, image.BitsPerPixel) * image.Height);
    assert(image.Mask.size() == BitmapRowBytes(image.Width, 1) * image.Height);
    // A side of 256 does not fit the byte and is written 0.
    w.U8(static_cast<std::uint8_t>(image.Width & 0xFF));
    w.U8(static_cast<std::uint8_t>(image.Height & 0xFF));
    w.U8(static_cast<std::uint8_t>(image.DirectoryColours));
    w.U8(0);  // reserved
    w.U16(image.DirectoryDepth ? 1 : 0);
    w.U16(static_cast<std::uint16_t>(image.DirectoryDepth ? image.BitsPerPixel : 0));
    w.U32(static_cast<std::uint32_t>(ImageSize(image)));
    w.U32(static_cast<std::uint32_t>(offset));
    offset += ImageSize(image);
  }

  for (const IconFileImage& image : images) {
    // Bitmap header. The height counts the colour bitmap and the mask together.
    w.U32(static_cast<std::uint32_t>(BitmapHeaderSize));
    w.U32(static_cast<std::uint32_t>(image.Width));
    w.U32(static_cast<std::uint32_t>(2 * image.Height));
    w.U16(1);  // planes
    w.U16(static_cast<std::uint16_t>(image.BitsPerPixel));
    w.U32(0);  // no compression
    // The bitmaps alone: unlike ImageSize, this leaves out the header and palette.
    w.U32(static_cast<std::uint32_t>(image.Colour.size() + image.Mask.size()));
    w.U32(0);  // horizontal resolution
    w.U32(0);  // vertical resolution
    w.U32(0);  // colours used: all that the depth gives
    w.U32(0);  // important colours: all
    w.Bytes(image.Palette);
    w.Bytes(image.Colour);
    w.Bytes(image.Mask);
  }
  assert(bytes.size() == offset);
  return bytes;
}

IconFileImage TrueColourImage(int side, const std::vector<std::uint8_t>& rgba) {
  assert(rgba.size() == static_cast<std::size_t>(side) * side * 4);
  IconFileImage image;
  image.Width = side;
  image.Height = side;
  image.BitsPerPixel = 32;
  image.DirectoryDepth = true;
  const std::size_t maskRow = BitmapRowBytes(side, 1);
  // A 32-bit pixel fills a word, so these rows need no padding, unlike the mask's.
  image.Colour.reserve(static_cast<std::size_t>(side) * side * 4);
  image.Mask.assign(maskRow * side, 0);
  for (int row = 0; row < side; ++row) {
    const int y = side - 1 - row;  // bottom up
    for (int x = 0; x < side; ++x) {
      const std::uint8_t* px = &rgba[(static_cast<std::size_t>(y) * side + x) * 4];
      image.Colour.insert(image.Colour.end(), {px[2], px[1], px[0], px[3]});
      // The leftmost pixel is the highest bit: x = 10 sets 0x80 >> 2 = 0x20 in byte 1 of the row.
      // Indexing by row, not y, keeps the mask bottom up like the colours.
      if (px[3] == 0) image.Mask[row * maskRow + x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
    }
  }
  return image;
}

}  // namespace platform::win32
