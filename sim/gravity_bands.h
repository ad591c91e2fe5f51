#pragma once
// Each unordered pair once on several threads (see gravity_kernel.h). The rows are cut into
// bands that threads take in increasing order; a band visits the columns from its own first
// block to the last, and may visit a column only once the band before it has: a column
// block's sums then get the row blocks' terms in increasing order whichever thread does which
// band, and the result is the same bits for every count of threads and every band size.

#include <atomic>
#include <memory>
#include <vector>

#include "core/thread_pool.h"
#include "sim/gravity_kernel.h"
#include "sim/particle.h"

namespace sim::detail {

class GravityBands {
 public:
  /// Row blocks per band: a band is what one thread takes at a time.
  explicit GravityBands(int bandBlocks) : bandBlocks_(bandBlocks) {}

  /// Makes the bands' counters for a population of this many blocks, if there are too few.
  void Reserve(int blocks);

  /// Fills AX and AY of the particles c holds, visiting the pairs with pairs on `threads` of
  /// workers' threads; a block whose sums are not finite is done again with block. Returns
  /// the pairs and second roots visited.
  GravityRootCount Run(const GravityColumns& c, int threads, core::ThreadPool& workers,
                       std::vector<Particle>& ps, GravityPairKernel pairs, GravityBlockKernel block);

 private:
  // How far one band has come: column blocks below this are done. On its own cache line, as
  // every band's counter is written by one thread and read by another.
  struct alignas(64) Progress {
    std::atomic<int> done{0};
  };

  int bandBlocks_;
  std::unique_ptr<Progress[]> progress_;
  int capacity_ = 0;
};

}  // namespace sim::detail
