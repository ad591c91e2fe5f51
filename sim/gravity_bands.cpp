#include "sim/gravity_bands.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <thread>

namespace sim::detail {
namespace {

// Column blocks a band does between two reports of its progress to the band after it: the
// band after reads the report only when it has caught up, so it seldom pulls the line away.
constexpr int ProgressEvery = 8;

}  // namespace

void GravityBands::Reserve(int blocks) {
  const int bands = (blocks + bandBlocks_ - 1) / bandBlocks_;
  if (bands > capacity_) {
    progress_.reset(new Progress[static_cast<std::size_t>(bands)]);
    capacity_ = bands;
  }
}

void GravityBands::Prepare(const GravityColumns& c, GravityPairKernel pairs, GravityBlockKernel block) {
  c_ = c;
  pairs_ = pairs;
  block_ = block;
  blocks_ = (c.Count + GravityBlock - 1) / GravityBlock;
  bands_ = (blocks_ + bandBlocks_ - 1) / bandBlocks_;
  Reserve(blocks_);
  for (int k = 0; k < bands_; ++k) {
    progress_[static_cast<std::size_t>(k)].done.store(0, std::memory_order_relaxed);
  }
  nextBand_.store(0, std::memory_order_relaxed);
  pairCount_.store(0, std::memory_order_relaxed);
  secondRoots_.store(0, std::memory_order_relaxed);
}

int GravityBands::WaitBeyond(int k, int col) const {
  // That band is being done by another thread (bands are taken in order and a thread takes the
  // next one only when its own is done), so the wait ends. On a machine shared with other work
  // that thread may have lost its processor: after a short spin the waiter yields.
  const Progress& p = progress_[static_cast<std::size_t>(k)];
  for (int spins = 0;; ++spins) {
    const int done = p.done.load(std::memory_order_acquire);
    if (done > col) return done;
    if (spins >= 256) std::this_thread::yield();
  }
}

void GravityBands::operator()(int) {
  const GravityColumns& c = c_;
  const int blocks = blocks_;
  const int band = bandBlocks_;
  GravityRootCount counted;
  for (;;) {
    const int k = nextBand_.fetch_add(1, std::memory_order_relaxed);
    if (k >= bands_) break;
    const int firstRow = k * band;
    const int endRow = std::min(firstRow + band, blocks);
    int ready = k == 0 ? blocks : 0;  // columns the band before has done
    for (int col = firstRow; col < blocks;) {
      if (ready <= col) ready = WaitBeyond(k - 1, col);
      const int end = std::min({ready, blocks, col + ProgressEvery});
      const GravityRootCount n = pairs_(c, firstRow, endRow, col, end);
      counted.Pairs += n.Pairs;
      counted.SecondRoots += n.SecondRoots;
      col = end;
      progress_[static_cast<std::size_t>(k)].done.store(col, std::memory_order_release);
    }
    // The band's sums are complete. A block with a non-finite sum met a step that the guards
    // skip: the block kernel does it again, guarded where needed.
    for (int b = firstRow; b < endRow; ++b) {
      const int i0 = b * GravityBlock;
      const int iEnd = std::min(i0 + GravityBlock, c.Count);
      const GravitySums& sums = c.Sums[static_cast<std::size_t>(b)];
      bool finite = true;
      for (int lane = 0; lane < iEnd - i0; ++lane) {
        finite = finite && std::isfinite(sums.X[lane]) && std::isfinite(sums.Y[lane]);
      }
      if (!finite) {
        block_(c, b, b + 1);
        continue;
      }
      for (int lane = 0; lane < iEnd - i0; ++lane) {
        // The sums hold singles' values: the conversion is exact.
        c.AX[i0 + lane] = static_cast<float>(sums.X[lane]);
        c.AY[i0 + lane] = static_cast<float>(sums.Y[lane]);
      }
    }
  }
  pairCount_.fetch_add(counted.Pairs, std::memory_order_relaxed);
  secondRoots_.fetch_add(counted.SecondRoots, std::memory_order_relaxed);
}

}  // namespace sim::detail
