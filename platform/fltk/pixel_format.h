#pragma once
// The canvas's pixels (R | G << 8 | B << 16) in the layout of an X visual: any channel masks,
// 16, 24 or 32 bits per pixel, least significant byte first. No X header here, so the
// conversion is tested without a display.

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/canvas.h"
#include "sim/thread_pool.h"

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
  std::uint32_t Pixel(Colour colour) const;

  /// Writes `count` colours as pixels into `out`, BitsPerPixel / 8 bytes each, least
  /// significant byte first.
  void ConvertRow(const Colour* colours, int count, std::uint8_t* out) const;

 private:
  int bytesPerPixel_;
  bool plainShifts_ = false;  // every mask 8 bits wide: a shift per channel, no table
  int redShift_ = 0, greenShift_ = 0, blueShift_ = 0;
  std::uint32_t opaque_ = 0;
  std::array<std::uint32_t, 256> red_{}, green_{}, blue_{};
};

/// Converts rectangles of a canvas into an image of the canvas's layout, sharing the rows out
/// between the threads of a pool when there are enough of them: with long trails nearly every
/// tile changes every frame, and one thread converting a full-HD screen's 8 MB takes longer
/// than painting it on all of them.
class RectConverter {
 public:
  /// Fewer changed pixels than this are converted on the calling thread alone, where waking
  /// the workers would cost more than they save.
  static constexpr std::size_t DefaultParallelMinimum = std::size_t{1} << 17;

  /// Writes the pixels of rects (disjoint, inside both the canvas and the image) into image,
  /// whose rows are bytesPerLine apart and whose top left is the canvas's, on the threads of
  /// workers (all those it has) or on the calling thread without it.
  void Convert(const PixelConverter& converter, const Canvas& canvas,
               const std::vector<Rect>& rects, std::uint8_t* image, std::size_t bytesPerLine,
               int bytesPerPixel, sim::ThreadPool* workers);

  /// A negative value restores the default.
  void SetParallelMinimum(long long pixels) {
    parallelMinimum_ = pixels < 0 ? DefaultParallelMinimum : static_cast<std::size_t>(pixels);
  }

 private:
  // Rows top up to bottom of rectangles first up to end: a tall rectangle cut into slabs, or
  // a run of small ones whole, so that every piece is worth one claim.
  struct Piece {
    std::size_t First = 0;
    std::size_t End = 0;
    int Top = 0;
    int Bottom = 0;
  };

  std::size_t parallelMinimum_ = DefaultParallelMinimum;
  std::vector<Piece> pieces_;  // kept from frame to frame, so that a frame allocates nothing
};

}  // namespace platform::fltk
