#pragma once
// A frame's dots under the merge pen, made and painted in any order and on several threads. A
// frame starts from a clear and every dot is ORed into the pixels below it, so the picture is
// the background ORed with every dot that covers a pixel, whatever order they come in. The
// frame is a list of items (the particles), each making its dots through a pen of its own:
// the threads make the items' dots in runs of items, each run sorting its dots by band of
// whole rows of tiles; then each thread clears and paints bands of its own, one band's pixels
// at a time in its cache.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "render/canvas.h"
#include "core/thread_pool.h"
#include "core/thread_use.h"

namespace render {

class DotPainter {
 public:
  /// Below this many dots a frame, one thread paints them in well under a millisecond (the
  /// panel's defaults make about 15 000), and waking and watching the workers would cost more
  /// processor time than sharing saves: a saver is judged by its cost, not by a faster frame
  /// that waits for the next one anyway.
  static constexpr std::size_t DefaultParallelMinimum = 32768;

  /// The same for frames that are not paced (the offscreen tools), whose user waits for them:
  /// there sharing pays in wall time from far fewer dots. With 1000 particles and trails of
  /// 50 at 1920 x 1080, merging leaves fewer than 650 particles (32 768 dots) within a few
  /// seconds; painting those on one thread made the renderer half as fast again as on all.
  static constexpr std::size_t UnpacedParallelMinimum = 4096;

  /// At most this many dots are held at once: a frame with more is made and painted a group
  /// of items at a time, so that the painter's memory does not grow with the population (16
  /// bytes a dot, twice).
  static constexpr std::size_t DefaultChunkDots = std::size_t{1} << 18;

  explicit DotPainter(std::size_t chunkDots = DefaultChunkDots)
      : chunkDots_(chunkDots == 0 ? 1 : chunkDots) {}

  /// The canvas's calls for one item: the pen width, then dots.
  class Pen {
   public:
    void SetDrawWidth(double width) { width_ = Canvas::PenWidth(width); }
    /// An item's dots past the count it was given are not painted: the bound protects the
    /// buffer the threads share, so it holds in every build, not only where asserts do.
    void PSet(float x, float y, Colour colour) {
      if (next_ == end_) return;
      if (window_->PlaceDot(x, y, width_, colour, *next_)) ++next_;
    }

   private:
    friend class DotPainter;
    const Canvas* window_ = nullptr;
    int width_ = 1;
    Canvas::PlacedDot* next_ = nullptr;
    Canvas::PlacedDot* end_ = nullptr;
  };

  /// Clears window and paints items 0 .. items - 1 onto it: draw(item, pen) makes an item's
  /// dots, at most dotsPerItem of them, with pen's SetDrawWidth and PSet, and may be called
  /// from several threads at once. The image and the changed tiles are those of Cls followed
  /// by every item's calls on the canvas with the merge pen, in any order; the window's own
  /// pen width is left as it was. Runs on the threads of pool (all those it has), or on the
  /// calling thread alone without one or for few dots.
  template <class Draw>
  void Paint(Canvas& window, core::ThreadPool* pool, std::size_t items,
             std::size_t dotsPerItem, const Draw& draw) {
    PaintItems(window, pool, items, dotsPerItem,
               [](const void* context, std::size_t item, Pen& pen) {
                 (*static_cast<const Draw*>(context))(item, pen);
               },
               &draw);
  }

  /// Frames with room for fewer dots than this are painted on the calling thread alone; a
  /// negative value restores the default.
  void SetParallelMinimum(long long dots);

  /// How a frame shares out the pool's threads (paced by default); with Fastest a frame of
  /// UnpacedParallelMinimum dots or more (or the minimum set, when lower) takes every thread
  /// of the pool. The pixels are the same either way.
  void SetThreadUse(core::ThreadUse use) { threadUse_ = use; }

  /// When set, the frame renderer paints every dot straight onto the canvas in order, without
  /// this painter, as it does for any pen but the merge pen (benchmarks compare the two).
  void SetOrdered(bool ordered) { ordered_ = ordered; }
  bool Ordered() const { return ordered_; }

  /// One thread's share of a frame's runs to make and bands to paint, which the others may
  /// help with: the next of each to take and the end. On a cache line of its own, as every
  /// thread takes from it.
  struct alignas(64) ThreadShare {
    std::atomic<int> NextRun{0};
    int EndRun = 0;
    std::atomic<int> NextBand{0};
    int EndBand = 0;
  };

 private:
  using DrawItem = void (*)(const void* context, std::size_t item, Pen& pen);
  void PaintItems(Canvas& window, core::ThreadPool* pool, std::size_t items,
                  std::size_t dotsPerItem, DrawItem draw, const void* context);
  void PaintGroup(std::size_t first, std::size_t count, bool clear);
  void MakeRun(int run);
  void PaintBand(int band, bool clear);
  std::size_t RunFirst(int run) const;
  int BinOf(const Canvas::PlacedDot& d) const;

  std::size_t chunkDots_;
  std::size_t parallelMinimum_ = DefaultParallelMinimum;
  bool ordered_ = false;
  core::ThreadUse threadUse_ = core::ThreadUse::Paced;

  // The frame being painted.
  Canvas* window_ = nullptr;
  core::ThreadPool* pool_ = nullptr;
  std::size_t dotsPerItem_ = 0;
  DrawItem draw_ = nullptr;
  const void* context_ = nullptr;

  // The group being painted: its items, cut into runs, and the bands.
  std::size_t groupFirst_ = 0;
  std::size_t groupCount_ = 0;
  int runs_ = 0;
  int bands_ = 0;
  int bandShift_ = 4;     // a band is 2^bandShift_ rows of pixels
  int bandTileRows_ = 1;  // and this many rows of tiles
  // Each run makes its dots into made_ at its items' place, dotsPerItem_ apiece, and sorts
  // them by bin into sorted_ at the same place. Bin b holds the dots whose box starts in band
  // b and ends in it or the next; the last bin, those that reach further (wide dots, rare),
  // which every band looks through. binEnd_ holds, for every run, where each of its bins ends.
  std::vector<Canvas::PlacedDot> made_;
  std::vector<Canvas::PlacedDot> sorted_;
  std::vector<std::uint32_t> binEnd_;
  std::size_t bins_ = 0;
  std::size_t binStride_ = 0;  // between one run's bins and the next's
  std::vector<ThreadShare> shares_;  // one a thread
};

}  // namespace render
