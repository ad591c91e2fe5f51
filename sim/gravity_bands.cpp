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

GravityRootCount GravityBands::Run(const GravityColumns& c, int threads, core::ThreadPool& workers,
                                   std::vector<Particle>& ps, GravityPairKernel pairs,
                                   GravityBlockKernel block) {
  const int blocks = (c.Count + GravityBlock - 1) / GravityBlock;
  const int band = bandBlocks_;
  const int bands = (blocks + band - 1) / band;
  Reserve(blocks);
  for (int k = 0; k < bands; ++k) {
    progress_[static_cast<std::size_t>(k)].done.store(0, std::memory_order_relaxed);
  }
  // Waits until band k has passed column block col and returns how far it has come. That band
  // is being done by another thread (bands are taken in order and a thread takes the next one
  // only when its own is done), so the wait ends. On a machine shared with other work that
  // thread may have lost its processor: after a short spin the waiter yields.
  auto waitBeyond = [this](int k, int col) {
    const Progress& p = progress_[static_cast<std::size_t>(k)];
    for (int spins = 0;; ++spins) {
      const int done = p.done.load(std::memory_order_acquire);
      if (done > col) return done;
      if (spins >= 256) std::this_thread::yield();
    }
  };
  std::atomic<int> nextBand{0};
  std::atomic<std::int64_t> pairCount{0}, secondRoots{0};
  auto takeBands = [&](int) {
    GravityRootCount counted;
    for (;;) {
      const int k = nextBand.fetch_add(1, std::memory_order_relaxed);
      if (k >= bands) break;
      const int firstRow = k * band;
      const int endRow = std::min(firstRow + band, blocks);
      int ready = k == 0 ? blocks : 0;  // columns the band before has done
      for (int col = firstRow; col < blocks;) {
        if (ready <= col) ready = waitBeyond(k - 1, col);
        const int end = std::min({ready, blocks, col + ProgressEvery});
        const GravityRootCount n = pairs(c, firstRow, endRow, col, end);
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
        if (!finite) block(c, b, b + 1);
        for (int lane = 0; lane < iEnd - i0; ++lane) {
          Particle& p = ps[static_cast<std::size_t>(i0 + lane)];
          // The sums hold singles' values: the conversion is exact.
          p.AX = finite ? static_cast<float>(sums.X[lane]) : c.AX[i0 + lane];
          p.AY = finite ? static_cast<float>(sums.Y[lane]) : c.AY[i0 + lane];
        }
      }
    }
    pairCount.fetch_add(counted.Pairs, std::memory_order_relaxed);
    secondRoots.fetch_add(counted.SecondRoots, std::memory_order_relaxed);
  };
  workers.Run(takeBands, threads);
  return GravityRootCount{pairCount.load(), secondRoots.load()};
}

}  // namespace sim::detail
