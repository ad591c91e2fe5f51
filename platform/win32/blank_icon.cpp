#include "platform/win32/blank_icon.h"

#include <array>
#include <cassert>

#include "platform/win32/icon_file.h"

namespace platform::win32 {
namespace {

constexpr int Side = 32;
constexpr int BitsPerPixel = 4;

// The standard 16-colour palette as red, green, blue; the file stores each as blue, green,
// red and a zero byte.
constexpr std::array<std::array<std::uint8_t, 3>, 16> Palette{{
    {0x00, 0x00, 0x00}, {0x80, 0x00, 0x00}, {0x00, 0x80, 0x00}, {0x80, 0x80, 0x00},
    {0x00, 0x00, 0x80}, {0x80, 0x00, 0x80}, {0x00, 0x80, 0x80}, {0xC0, 0xC0, 0xC0},
    {0x80, 0x80, 0x80}, {0xFF, 0x00, 0x00}, {0x00, 0xFF, 0x00}, {0xFF, 0xFF, 0x00},
    {0x00, 0x00, 0xFF}, {0xFF, 0x00, 0xFF}, {0x00, 0xFF, 0xFF}, {0xFF, 0xFF, 0xFF},
}};

}  // namespace

std::vector<std::uint8_t> BlankIconFile() {
  IconFileImage image;
  image.Width = Side;
  image.Height = Side;
  image.BitsPerPixel = BitsPerPixel;
  image.DirectoryColours = 16;
  for (const auto& rgb : Palette) image.Palette.insert(image.Palette.end(), {rgb[2], rgb[1], rgb[0], 0});
  // Every colour pixel 0 and every mask bit set: the screen shows through everywhere.
  image.Colour.assign(BitmapRowBytes(Side, BitsPerPixel) * Side, 0x00);
  image.Mask.assign(BitmapRowBytes(Side, 1) * Side, 0xFF);
  std::vector<std::uint8_t> bytes = IconFile({image});
  assert(bytes.size() == BlankIconFileSize);
  return bytes;
}

}  // namespace platform::win32
