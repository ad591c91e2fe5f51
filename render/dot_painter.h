#pragma once
// A frame's dots under the merge pen, painted in any order and on several threads. A frame
// starts from a clear and every dot is ORed into the pixels below it, so the picture is the
// background ORed with every dot that covers a pixel, whatever order they come in: the painter
// notes the dots as the frame renderer makes them, sorts them into bands of whole rows of
// tiles, and lets each thread clear and paint bands of its own, one band's pixels at a time in
// the cache.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/canvas.h"
#include "sim/thread_pool.h"

namespace render {

class DotPainter {
 public:
  /// Below this many dots, waking the workers costs more than sharing the painting saves.
  static constexpr std::size_t DefaultParallelMinimum = 4096;

  /// At most this many dots are held at once: a longer frame is painted a part at a time, so
  /// that the painter's memory does not grow with the population (16 bytes a dot, twice).
  static constexpr std::size_t DefaultChunkDots = std::size_t{1} << 18;

  explicit DotPainter(std::size_t chunkDots = DefaultChunkDots)
      : chunkDots_(chunkDots == 0 ? 1 : chunkDots) {}

  /// Starts a frame on window, painted on the threads of pool (all those it has), or on the
  /// calling thread alone without one or for few dots. Nothing is noted yet and the image is
  /// untouched until the first part is painted. expectedDots makes room for that many dots at
  /// once (up to a part), so that a run allocates nothing after its first frame.
  void Begin(platform::Canvas& window, sim::ThreadPool* pool, std::size_t expectedDots = 0);

  /// The canvas's calls, between Begin and Finish: the pen width (set on the window, so that
  /// its DrawWidth ends as a painting in order leaves it) and a dot, with the pen width and
  /// scale of the moment.
  void SetDrawWidth(double width) { window_->SetDrawWidth(width); }
  void PSet(float x, float y, platform::Colour colour) {
    platform::Canvas::PlacedDot dot;
    if (!window_->PlaceDot(x, y, colour, dot)) return;
    dots_.push_back(dot);
    if (dots_.size() >= chunkDots_) PaintPart();
  }

  /// Ends the frame: the image and the changed tiles are those of Cls followed by every PSet
  /// since Begin with the merge pen, in any order.
  void Finish() { PaintPart(); }

  /// Frames with fewer dots than this are painted on the calling thread alone; a negative
  /// value restores the default.
  void SetParallelMinimum(long long dots);

  /// When set, the frame renderer paints every dot straight onto the canvas in order, without
  /// this painter, as it does for any pen but the merge pen (benchmarks compare the two).
  void SetOrdered(bool ordered) { ordered_ = ordered; }
  bool Ordered() const { return ordered_; }

 private:
  void PaintPart();
  void Bin();
  void PaintBand(int band);

  std::size_t chunkDots_;
  platform::Canvas* window_ = nullptr;
  sim::ThreadPool* pool_ = nullptr;
  bool cleared_ = false;  // whether this frame's clear is done
  std::vector<platform::Canvas::PlacedDot> dots_;
  // The dots sorted by band: bin b holds those whose box starts in band b and ends in it or
  // the next; the last bin, those that reach further (wide dots, rare), which every band looks
  // through. Each dot is in one bin, so the bins hold as many dots as the list.
  std::vector<platform::Canvas::PlacedDot> binned_;
  std::vector<std::uint32_t> binStart_;  // bins + 1 offsets into binned_
  std::vector<std::uint32_t> cursor_;    // the sort's work space, one per bin
  int bands_ = 0;
  int bandTileRows_ = 1;
  std::size_t parallelMinimum_ = DefaultParallelMinimum;
  bool ordered_ = false;
};

}  // namespace render
