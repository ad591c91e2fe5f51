#include "render/dot_painter.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>

namespace render {
namespace {

// A band is cleared and then painted by one thread, so its pixels should still be in that
// processor's own cache when its dots arrive: a quarter of a second-level cache of 1 MiB leaves
// room for the dots and the bitmaps (about 34 rows of a full-HD screen, 17 of a 4K one). The
// frame rates behind this file's choices: docs/performance.md.
constexpr std::size_t BandBytes = 256 * 1024;

// Several bands and runs of items per thread, claimed one at a time, keep the threads
// finishing together when the dots crowd some bands or other processes take some of the
// processors.
constexpr int BandsPerThread = 4;

// The dots that keep one thread of a shared frame busy.
constexpr std::size_t DotsPerThread = 16384;
constexpr int RunsPerThread = 4;

static_assert(std::has_single_bit(static_cast<unsigned>(Canvas::TileSize)));

// How long a thread with no run left to make watches for the others' to be made before it
// sleeps: the last runs are usually made within tens of microseconds of each other.
constexpr std::chrono::microseconds RunsMadeWatch{200};

// Makes every run of items, then paints every band, in one job on the pool (so the workers are
// woken once). Each thread takes the runs and bands of its own share first, in order, then
// helps with what is left of the others': the same thread paints the same bands frame after
// frame, so their pixels stay in its processor's cache, and a thread that other processes keep
// waiting still holds up no one. A band holds dots of every run, so a thread that finds no run
// left to make waits until those still being made are done before it paints a band.
template <class MakeRun, class PaintBand>
void MakeRunsThenPaintBands(core::ThreadPool* pool, int threads,
                            std::vector<DotPainter::ThreadShare>& shares, int runs,
                            const MakeRun& makeRun, int bands, const PaintBand& paintBand) {
  if (threads == 1) {
    for (int i = 0; i < runs; ++i) makeRun(i);
    for (int i = 0; i < bands; ++i) paintBand(i);
    return;
  }
  // Share t of n: t * n / threads up to (t + 1) * n / threads.
  auto shareStart = [threads](int n, int t) {
    return static_cast<int>(static_cast<long long>(n) * t / threads);
  };
  for (int t = 0; t < threads; ++t) {
    DotPainter::ThreadShare& share = shares[static_cast<std::size_t>(t)];
    share.NextRun.store(shareStart(runs, t), std::memory_order_relaxed);
    share.EndRun = shareStart(runs, t + 1);
    share.NextBand.store(shareStart(bands, t), std::memory_order_relaxed);
    share.EndBand = shareStart(bands, t + 1);
  }
  std::atomic<int> runsMade{0};
  // Sleeping, after a short watch, rather than spinning on: on a busy machine the thread
  // still making a run may wait for a processor.
  std::mutex mutex;
  std::condition_variable allRunsMade;
  bool sleepers = false;  // under mutex
  // Every run (or every band): those of this call's own share first, then what is left of the
  // others' shares, in turn.
  auto takeAll = [&](int part, std::atomic<int> DotPainter::ThreadShare::*next,
                     int DotPainter::ThreadShare::*end, const auto& take) {
    for (int step = 0; step < threads; ++step) {
      DotPainter::ThreadShare& share = shares[static_cast<std::size_t>((part + step) % threads)];
      for (int i; (i = (share.*next).fetch_add(1, std::memory_order_relaxed)) < share.*end;) take(i);
    }
  };
  auto job = [&](int part) {
    takeAll(part, &DotPainter::ThreadShare::NextRun, &DotPainter::ThreadShare::EndRun, [&](int i) {
      makeRun(i);
      if (runsMade.fetch_add(1, std::memory_order_acq_rel) + 1 == runs) {
        std::lock_guard<std::mutex> lock(mutex);
        if (sleepers) allRunsMade.notify_all();
      }
    });
    auto ready = [&] { return runsMade.load(std::memory_order_acquire) == runs; };
    if (!core::SpinFor(RunsMadeWatch, ready)) {
      std::unique_lock<std::mutex> lock(mutex);
      sleepers = true;
      allRunsMade.wait(lock, ready);
    }
    takeAll(part, &DotPainter::ThreadShare::NextBand, &DotPainter::ThreadShare::EndBand, paintBand);
  };
  pool->Run(job, threads);
}

}  // namespace

void DotPainter::SetParallelMinimum(long long dots) {
  parallelMinimum_ = dots < 0 ? DefaultParallelMinimum : static_cast<std::size_t>(dots);
}

void DotPainter::PaintItems(Canvas& window, core::ThreadPool* pool, std::size_t items,
                            std::size_t dotsPerItem, DrawItem draw, const void* context) {
  window_ = &window;
  // Once, here: the clears and dots below come from several threads.
  window.BeginWrite();
  pool_ = pool;
  dotsPerItem_ = std::max<std::size_t>(dotsPerItem, 1);
  draw_ = draw;
  context_ = context;
  const std::size_t group = std::max<std::size_t>(chunkDots_ / dotsPerItem_, 1);
  // One group at least, for the clear; only the first group clears, the later ones are ORed
  // over it.
  std::size_t first = 0;
  do {
    PaintGroup(first, std::min(group, items - first), first == 0);
    first += group;
  } while (first < items);
  window.MarkChanged();
}

void DotPainter::PaintGroup(std::size_t first, std::size_t count, bool clear) {
  Canvas& window = *window_;
  const std::size_t room = count * dotsPerItem_;
  // A dot costs more on a larger canvas (its pixels and the tiles cleared lie further apart,
  // beyond the caches), so the dots are weighed by the canvas's size beside a full-HD one, to
  // the power 1.5: at 4K a frame of the panel's defaults then takes 8 threads, which keeps its
  // frame rate, while full HD keeps to few (the measurements: docs/performance.md).
  constexpr double FullHdPixels = 1920.0 * 1080.0;
  const double size = static_cast<double>(window.PixelWidth()) *
                      static_cast<double>(window.PixelHeight()) / FullHdPixels;
  const std::size_t work =
      size > 1 ? static_cast<std::size_t>(static_cast<double>(room) * size * std::sqrt(size)) : room;
  const std::size_t minimum =
      threadUse_ == core::ThreadUse::Paced ? parallelMinimum_ : std::min(parallelMinimum_, UnpacedParallelMinimum);
  int threads = pool_ != nullptr && work >= minimum ? pool_->Threads() : 1;
  // No more threads than the dots keep busy; fewer would make the frame take longer than the
  // saver's pacing allows.
  if (parallelMinimum_ > 0 && threadUse_ == core::ThreadUse::Paced) {
    threads = core::ThreadsToKeepBusy(threads, work, DotsPerThread);
  }
  groupFirst_ = first;
  groupCount_ = count;

  // Bands of whole rows of tiles, so that each row of the changed-tile bitmaps has one owner:
  // as many as fit the cache, fewer when that would leave too few bands to share.
  const int tileRows = window.TileRows();
  const std::size_t tileRowBytes =
      static_cast<std::size_t>(window.PixelWidth()) * sizeof(Colour) * Canvas::TileSize;
  const int cacheRows = tileRowBytes == 0
                            ? tileRows
                            : static_cast<int>(std::min<std::size_t>(
                                  BandBytes / tileRowBytes, static_cast<std::size_t>(tileRows)));
  const int shares = BandsPerThread * threads;
  const int shareRows = (tileRows + shares - 1) / shares;
  // A power of two, so that a dot's band is a shift of its row.
  const int rows = std::max(1, std::min(cacheRows, shareRows));
  bandShift_ = std::bit_width(static_cast<unsigned>(rows)) - 1 +
               std::countr_zero(static_cast<unsigned>(Canvas::TileSize));
  bandTileRows_ = (1 << bandShift_) / Canvas::TileSize;
  bands_ = (tileRows + bandTileRows_ - 1) / bandTileRows_;
  bins_ = static_cast<std::size_t>(bands_) + 1;
  // Several runs a thread only share the work out; one thread makes its dots in one run, and
  // so looks through each band's bins once.
  runs_ = threads == 1 ? 1
                       : static_cast<int>(std::min<std::size_t>(
                             count, static_cast<std::size_t>(RunsPerThread * threads)));

  // Room, kept for later frames: the most bins at this size (a band a row of tiles) for the
  // most runs of this pool, whatever this group's share gives.
  const int mostRuns = RunsPerThread * (pool_ != nullptr ? pool_->Threads() : 1);
  // Each run's bins a cache line or more apart from the next run's, whose counts another
  // thread is making.
  constexpr std::size_t LineWords = 64 / sizeof(std::uint32_t);
  auto strideOf = [](std::size_t bins) {
    return (bins + LineWords - 1) / LineWords * LineWords + LineWords;
  };
  binStride_ = strideOf(bins_);
  const std::size_t binRoom =
      static_cast<std::size_t>(mostRuns) * strideOf(static_cast<std::size_t>(tileRows) + 1);
  if (binEnd_.size() < binRoom) binEnd_.resize(binRoom);
  if (made_.size() < room) made_.resize(room);
  if (sorted_.size() < room) sorted_.resize(room);

  if (shares_.size() < static_cast<std::size_t>(threads)) {
    shares_ = std::vector<ThreadShare>(static_cast<std::size_t>(threads));
  }
  MakeRunsThenPaintBands(pool_, threads, shares_, runs_, [this](int run) { MakeRun(run); }, bands_,
                         [this, clear](int band) { PaintBand(band, clear); });
}

std::size_t DotPainter::RunFirst(int run) const {
  // Runs of nearly equal length; the last ends at the group's end.
  return groupCount_ * static_cast<std::size_t>(run) / static_cast<std::size_t>(runs_);
}

int DotPainter::BinOf(const Canvas::PlacedDot& d) const {
  // A placed dot reaches the client area, so its clipped rows are not empty.
  const int first = std::max(d.Top, 0) >> bandShift_;
  const int last = std::min(d.Top + d.Width - 1, window_->PixelHeight() - 1) >> bandShift_;
  return last - first <= 1 ? first : bands_;
}

void DotPainter::MakeRun(int run) {
  const std::size_t first = RunFirst(run);
  const std::size_t end = RunFirst(run + 1);
  const std::size_t base = first * dotsPerItem_;
  Pen pen;
  pen.window_ = window_;
  pen.width_ = window_->DrawWidth();
  pen.next_ = made_.data() + base;
  // Each item's own bound, so that one that makes too many dots loses its own extra ones, not
  // the next items' dots.
  for (std::size_t i = first; i < end; ++i) {
    pen.end_ = pen.next_ + dotsPerItem_;
    draw_(context_, groupFirst_ + i, pen);
  }
  const Canvas::PlacedDot* const made = made_.data() + base;
  const std::size_t dots = static_cast<std::size_t>(pen.next_ - made);

  // A counting sort by bin: counts, where each bin starts, then the dots in place, each
  // moving its bin's start on, so that it ends where the bin ends.
  std::uint32_t* const ends = binEnd_.data() + static_cast<std::size_t>(run) * binStride_;
  std::fill(ends, ends + bins_, 0u);
  for (std::size_t k = 0; k < dots; ++k) ++ends[BinOf(made[k])];
  std::uint32_t start = static_cast<std::uint32_t>(base);
  for (std::size_t b = 0; b < bins_; ++b) {
    const std::uint32_t n = ends[b];
    ends[b] = start;
    start += n;
  }
  Canvas::PlacedDot* const sorted = sorted_.data();
  for (std::size_t k = 0; k < dots; ++k) sorted[ends[BinOf(made[k])]++] = made[k];
}

void DotPainter::PaintBand(int band, bool clear) {
  const int first = band * bandTileRows_;
  const int end = std::min(first + bandTileRows_, window_->TileRows());
  if (clear) window_->ClearTileRows(first, end);
  const Canvas::PlacedDot* const sorted = sorted_.data();
  // Every run's bins for the band in as few calls as a batch allows: on a large screen shared
  // by many threads a bin holds a few dots, and a call for each would gather the band's marks
  // afresh for those few.
  constexpr int Batch = 64;
  Canvas::DotList lists[Batch];
  int listed = 0;
  auto flush = [&] {
    window_->MergeDots(first, end, lists, static_cast<std::size_t>(listed));
    listed = 0;
  };
  for (int run = 0; run < runs_; ++run) {
    const std::uint32_t* const ends = binEnd_.data() + static_cast<std::size_t>(run) * binStride_;
    const std::uint32_t base = static_cast<std::uint32_t>(RunFirst(run) * dotsPerItem_);
    auto add = [&](int bin) {
      const std::uint32_t from = bin == 0 ? base : ends[bin - 1];
      const std::uint32_t to = ends[bin];
      if (to == from) return;
      lists[listed++] = Canvas::DotList{sorted + from, to - from};
      if (listed == Batch) flush();
    };
    // The band's own dots, those of the band above that reach down into it, and the wide ones.
    if (band > 0) add(band - 1);
    add(band);
    add(bands_);
  }
  if (listed > 0) flush();
}

}  // namespace render
