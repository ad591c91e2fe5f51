#include "render/dot_painter.h"

#include <algorithm>
#include <atomic>

namespace render {
namespace {

using platform::Canvas;

// A band is cleared and then painted by one thread, so its pixels should still be in that
// processor's own cache when its dots arrive: 256 KiB, a quarter of the second-level cache of
// the machines this was measured on, leaves room for the dots and the bitmaps (about 34 rows
// of a full-HD screen, 17 of a 4K one).
constexpr std::size_t BandBytes = 256 * 1024;

// Several bands per thread, claimed one at a time, keep the threads finishing together when
// the dots crowd some bands or other processes take some of the processors.
constexpr int BandsPerThread = 4;

}  // namespace

void DotPainter::Begin(Canvas& window, sim::ThreadPool* pool, std::size_t expectedDots) {
  window_ = &window;
  pool_ = pool;
  cleared_ = false;
  dots_.clear();
  const std::size_t room = std::min(expectedDots, chunkDots_);
  if (dots_.capacity() < room) dots_.reserve(room);
  if (binned_.capacity() < room) binned_.reserve(room);
}

void DotPainter::SetParallelMinimum(long long dots) {
  parallelMinimum_ = dots < 0 ? DefaultParallelMinimum : static_cast<std::size_t>(dots);
}

void DotPainter::PaintPart() {
  Canvas& window = *window_;
  sim::ThreadPool* const pool = pool_;
  const int tileRows = window.TileRows();
  const int threads = pool != nullptr && dots_.size() >= parallelMinimum_ ? pool->Threads() : 1;

  // Bands of whole rows of tiles, so that each row of the changed-tile bitmaps has one owner:
  // as many as fit the cache, fewer when that would leave too few bands to share.
  const std::size_t tileRowBytes =
      static_cast<std::size_t>(window.PixelWidth()) * sizeof(platform::Colour) * Canvas::TileSize;
  const int cacheRows = tileRowBytes == 0
                            ? tileRows
                            : static_cast<int>(std::min<std::size_t>(
                                  BandBytes / tileRowBytes, static_cast<std::size_t>(tileRows)));
  const int shares = BandsPerThread * threads;
  const int shareRows = (tileRows + shares - 1) / shares;
  bandTileRows_ = std::max(1, std::min(cacheRows, shareRows));
  bands_ = (tileRows + bandTileRows_ - 1) / bandTileRows_;
  Bin();

  if (threads == 1 || bands_ <= 1) {
    for (int band = 0; band < bands_; ++band) PaintBand(band);
  } else {
    std::atomic<int> next{0};
    auto part = [&](int) {
      for (;;) {
        const int band = next.fetch_add(1, std::memory_order_relaxed);
        if (band >= bands_) return;
        PaintBand(band);
      }
    };
    pool->Run(part);
  }
  cleared_ = true;
  dots_.clear();
  window.MarkChanged();
}

void DotPainter::Bin() {
  // A counting sort by bin: counts, then where each bin starts, then the dots in place.
  const int bandRows = bandTileRows_ * Canvas::TileSize;
  const int lastRow = window_->PixelHeight() - 1;
  const int wide = bands_;  // the bin of the dots that reach beyond the next band
  const std::size_t bins = static_cast<std::size_t>(bands_) + 1;
  auto binOf = [&](const Canvas::PlacedDot& d) {
    // A placed dot reaches the client area, so its clipped rows are not empty.
    const int first = std::max(d.Top, 0) / bandRows;
    const int last = std::min(d.Top + d.Width - 1, lastRow) / bandRows;
    return last - first <= 1 ? first : wide;
  };
  // Room for the most bins at this size, one band a row of tiles, whatever the thread count:
  // the count changes with the frame's dots.
  const std::size_t mostBins = static_cast<std::size_t>(window_->TileRows()) + 1;
  if (binStart_.size() < mostBins + 1) binStart_.resize(mostBins + 1);
  if (cursor_.size() < mostBins) cursor_.resize(mostBins);
  std::fill(binStart_.begin(), binStart_.begin() + static_cast<std::ptrdiff_t>(bins) + 1, 0u);
  for (const Canvas::PlacedDot& d : dots_) ++binStart_[static_cast<std::size_t>(binOf(d)) + 1];
  for (std::size_t b = 0; b < bins; ++b) {
    binStart_[b + 1] += binStart_[b];
    cursor_[b] = binStart_[b];
  }
  if (binned_.size() < dots_.size()) binned_.resize(dots_.size());
  for (const Canvas::PlacedDot& d : dots_) binned_[cursor_[static_cast<std::size_t>(binOf(d))]++] = d;
}

void DotPainter::PaintBand(int band) {
  const int first = band * bandTileRows_;
  const int end = std::min(first + bandTileRows_, window_->TileRows());
  // Only the frame's first part clears; the later ones are ORed over it.
  if (!cleared_) window_->ClearTileRows(first, end);
  auto paintBin = [&](int bin) {
    const std::uint32_t from = binStart_[static_cast<std::size_t>(bin)];
    const std::uint32_t to = binStart_[static_cast<std::size_t>(bin) + 1];
    window_->MergeDots(first, end, binned_.data() + from, to - from);
  };
  // The band's own dots, those of the band above that reach down into it, and the wide ones.
  if (band > 0) paintBin(band - 1);
  paintBin(band);
  paintBin(bands_);
}

}  // namespace render
