#include "platform/win32/blank_icon.h"

#include <array>

namespace platform::win32 {
namespace {

constexpr int Side = 32;
constexpr int BitsPerPixel = 4;
constexpr std::size_t HeaderSize = 6;
constexpr std::size_t DirectoryEntrySize = 16;
constexpr std::size_t BitmapHeaderSize = 40;
constexpr std::size_t PaletteSize = 16 * 4;
// Rows of both bitmaps are padded to whole 32-bit words; 32 pixels need no padding.
constexpr std::size_t ColourBitmapSize = Side * Side * BitsPerPixel / 8;
constexpr std::size_t MaskSize = Side * Side / 8;
constexpr std::size_t ImageSize = BitmapHeaderSize + PaletteSize + ColourBitmapSize + MaskSize;
static_assert(HeaderSize + DirectoryEntrySize + ImageSize == BlankIconFileSize);

// The standard 16-colour palette as red, green, blue; the file stores each as blue, green,
// red and a zero byte.
constexpr std::array<std::array<std::uint8_t, 3>, 16> Palette{{
    {0x00, 0x00, 0x00}, {0x80, 0x00, 0x00}, {0x00, 0x80, 0x00}, {0x80, 0x80, 0x00},
    {0x00, 0x00, 0x80}, {0x80, 0x00, 0x80}, {0x00, 0x80, 0x80}, {0xC0, 0xC0, 0xC0},
    {0x80, 0x80, 0x80}, {0xFF, 0x00, 0x00}, {0x00, 0xFF, 0x00}, {0xFF, 0xFF, 0x00},
    {0x00, 0x00, 0xFF}, {0xFF, 0x00, 0xFF}, {0x00, 0xFF, 0xFF}, {0xFF, 0xFF, 0xFF},
}};

class Writer {
 public:
  explicit Writer(std::vector<std::uint8_t>& out) : out_(out) {}
  void U8(std::uint8_t v) { out_.push_back(v); }
  void U16(std::uint16_t v) {
    U8(static_cast<std::uint8_t>(v & 0xFF));
    U8(static_cast<std::uint8_t>(v >> 8));
  }
  void U32(std::uint32_t v) {
    U16(static_cast<std::uint16_t>(v & 0xFFFF));
    U16(static_cast<std::uint16_t>(v >> 16));
  }
  void Fill(std::size_t count, std::uint8_t v) { out_.insert(out_.end(), count, v); }

 private:
  std::vector<std::uint8_t>& out_;
};

}  // namespace

std::vector<std::uint8_t> BlankIconFile() {
  std::vector<std::uint8_t> bytes;
  bytes.reserve(BlankIconFileSize);
  Writer w(bytes);

  // Icon header: reserved, type 1 (icon), one image.
  w.U16(0);
  w.U16(1);
  w.U16(1);

  // Directory entry. Planes and bit count are left 0: the image's own header gives them.
  w.U8(Side);
  w.U8(Side);
  w.U8(16);  // colours
  w.U8(0);   // reserved
  w.U16(0);  // planes
  w.U16(0);  // bit count
  w.U32(static_cast<std::uint32_t>(ImageSize));
  w.U32(static_cast<std::uint32_t>(HeaderSize + DirectoryEntrySize));

  // Bitmap header. The height counts the colour bitmap and the mask together.
  w.U32(static_cast<std::uint32_t>(BitmapHeaderSize));
  w.U32(Side);
  w.U32(2 * Side);
  w.U16(1);  // planes
  w.U16(BitsPerPixel);
  w.U32(0);  // no compression
  w.U32(static_cast<std::uint32_t>(ColourBitmapSize + MaskSize));
  w.U32(0);  // horizontal resolution
  w.U32(0);  // vertical resolution
  w.U32(0);  // colours used: all 16
  w.U32(0);  // important colours: all

  for (const auto& rgb : Palette) {
    w.U8(rgb[2]);
    w.U8(rgb[1]);
    w.U8(rgb[0]);
    w.U8(0);
  }
  // Every colour pixel 0 and every mask bit set: the screen shows through everywhere.
  w.Fill(ColourBitmapSize, 0x00);
  w.Fill(MaskSize, 0xFF);
  return bytes;
}

}  // namespace platform::win32
