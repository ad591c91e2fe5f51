/*
 * Turns canvas colours into the bytes of an X pixel layout. The constructor works out everything
 * that depends on the masks once: a table per channel, the shifts and the opaque bits. Pixel then
 * only looks up and combines, and ConvertRow either calls it per pixel or, for 8-bit channels in
 * 32-bit pixels, shifts directly with the same result. Nothing changes after construction.
 */
#include "platform/fltk/pixel_format.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace platform::fltk {
namespace {

// A mask is one run of set bits; its width and place.
bool Contiguous(std::uint32_t mask) {
  if (mask == 0) return false;
  const std::uint32_t low = mask >> std::countr_zero(mask);
  // Adding 1 to a solid run carries past it, so no bit is shared: 0x1F & 0x20 is 0, while the gap
  // in 0x5 & 0x6 leaves 4.
  return (low & (low + 1)) == 0;
}

int Width(std::uint32_t mask) { return std::popcount(mask); }
int Shift(std::uint32_t mask) { return std::countr_zero(mask); }

void FillTable(std::array<std::uint32_t, 256>& table, std::uint32_t mask) {
  const int width = Width(mask);
  const std::uint64_t top = (std::uint64_t{1} << width) - 1;
  for (std::uint32_t c = 0; c < 256; ++c) {
    // Rounded to nearest, so 0 and 255 map onto the channel's ends at any width.
    const std::uint64_t scaled = (c * top + 127) / 255;
    // With mask 0xF800 (width 5, top 31), c = 128 gives 4095 / 255 = 16, stored as 16 << 11 =
    // 0x8000.
    table[c] = static_cast<std::uint32_t>(scaled << Shift(mask));
  }
}

}  // namespace

bool PixelConverter::Supported(const PixelLayout& layout) {
  const int bpp = layout.BitsPerPixel;
  if (bpp != 16 && bpp != 24 && bpp != 32) return false;
  // Formed in 64 bits, since shifting a 32-bit 1 by 32 would be undefined.
  const std::uint64_t room = (std::uint64_t{1} << bpp) - 1;
  for (const std::uint32_t mask : {layout.RedMask, layout.GreenMask, layout.BlueMask}) {
    if (!Contiguous(mask) || mask > room) return false;
  }
  // Pixel ORs the channels together, so overlapping masks would mix them.
  return (layout.RedMask & layout.GreenMask) == 0 && (layout.RedMask & layout.BlueMask) == 0 &&
         (layout.GreenMask & layout.BlueMask) == 0;
}

// The layout is not checked here; ServerImage::Make asks Supported first.
PixelConverter::PixelConverter(const PixelLayout& layout) : bytesPerPixel_(layout.BitsPerPixel / 8) {
  FillTable(red_, layout.RedMask);
  FillTable(green_, layout.GreenMask);
  FillTable(blue_, layout.BlueMask);
  plainShifts_ = Width(layout.RedMask) == 8 && Width(layout.GreenMask) == 8 &&
                 Width(layout.BlueMask) == 8;
  const std::uint64_t depthBits =
      (std::uint64_t{1} << std::clamp(layout.Depth, 0, layout.BitsPerPixel)) - 1;
  // Depth 32 with channels in the low 24 bits leaves 0xFF000000; depth 24 leaves 0.
  opaque_ = static_cast<std::uint32_t>(depthBits) &
            ~(layout.RedMask | layout.GreenMask | layout.BlueMask);
  redShift_ = Shift(layout.RedMask);
  greenShift_ = Shift(layout.GreenMask);
  blueShift_ = Shift(layout.BlueMask);
}

std::uint32_t PixelConverter::Pixel(render::Colour colour) const {
  return red_[colour & 0xFF] | green_[(colour >> 8) & 0xFF] | blue_[(colour >> 16) & 0xFF] |
         opaque_;
}

void PixelConverter::ConvertRow(const render::Colour* colours, int count, std::uint8_t* out) const {
  if (bytesPerPixel_ == 4 && plainShifts_) {
    // The usual visual (8 bits a channel in a 32-bit word): shifts only, which the compiler
    // turns into vector code. This runs for every pixel of every frame.
    const int rs = redShift_, gs = greenShift_, bs = blueShift_;
    const std::uint32_t opaque = opaque_;
    for (int i = 0; i < count; ++i) {
      const render::Colour c = colours[i];
      std::uint32_t p = ((c & 0xFF) << rs) | (((c >> 8) & 0xFF) << gs) |
                        (((c >> 16) & 0xFF) << bs) | opaque;
      // The copy below stores the word in host order, so a big-endian host swaps it first.
      if constexpr (std::endian::native == std::endian::big) {
        p = (p >> 24) | ((p >> 8) & 0xFF00) | ((p << 8) & 0xFF0000) | (p << 24);
      }
      std::memcpy(out + 4 * static_cast<std::size_t>(i), &p, 4);
    }
    return;
  }
  for (int i = 0; i < count; ++i) {
    const std::uint32_t p = Pixel(colours[i]);
    // Shifting picks bytes by value, whatever the host's order: 0x8410 at 16 bits is written as
    // 0x10, 0x84.
    for (int b = 0; b < bytesPerPixel_; ++b) {
      out[bytesPerPixel_ * i + b] = static_cast<std::uint8_t>(p >> (8 * b));
    }
  }
}

}  // namespace platform::fltk
