#pragma once
// The canvas's pixels (R | G << 8 | B << 16) in the layout of an X visual: any channel masks,
// 16, 24 or 32 bits per pixel, least significant byte first. No X header here, so the
// conversion is tested without a display.

#include <array>
#include <cstdint>

#include "render/canvas.h"

namespace platform::fltk {

/// How a TrueColor visual stores a pixel.
struct PixelLayout {
  std::uint32_t RedMask = 0;
  std::uint32_t GreenMask = 0;
  std::uint32_t BlueMask = 0;
  int BitsPerPixel = 32;  ///< 16, 24 or 32
  int Depth = 24;         ///< bits that the window shows; those outside the masks are alpha
};

/// Converts canvas colours into pixels of one layout.
class PixelConverter {
 public:
  explicit PixelConverter(const PixelLayout& layout);

  /// True when the layout is one that ConvertRow can write.
  static bool Supported(const PixelLayout& layout);

  /// The pixel value of one colour: each 8-bit channel scaled to its mask's width (rounded to
  /// nearest, so 255 fills the channel) and moved to its mask's place; the depth's other bits
  /// (the alpha of a 32-bit visual) all set, so a compositor shows the pixel opaque.
  std::uint32_t Pixel(render::Colour colour) const;

  /// Writes `count` colours as pixels into `out`, BitsPerPixel / 8 bytes each, least
  /// significant byte first.
  void ConvertRow(const render::Colour* colours, int count, std::uint8_t* out) const;

 private:
  int bytesPerPixel_;
  bool plainShifts_ = false;  // every mask 8 bits wide: a shift per channel, no table
  int redShift_ = 0, greenShift_ = 0, blueShift_ = 0;
  std::uint32_t opaque_ = 0;
  std::array<std::uint32_t, 256> red_{}, green_{}, blue_{};
};

}  // namespace platform::fltk
