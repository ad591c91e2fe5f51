#pragma once
// Each unordered pair once on several threads (see gravity_kernel.h). The rows are cut into
// bands that threads take in increasing order; a band visits the columns from its own first
// block to the last, and may visit a column only once the band before it has: a column
// block's sums then get the row blocks' terms in increasing order whichever thread does which
// band, and the result is the same bits for every count of threads and every band size.

#include <atomic>
#include <cstdint>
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

  /// Makes ready to fill c's AX and AY, visiting the pairs with pairs; a block whose sums
  /// are not finite is done again with block. Then the job runs on a pool, once for each of
  /// its threads (Run or Start): each call takes bands until none is left.
  void Prepare(const GravityColumns& c, GravityPairKernel pairs, GravityBlockKernel block);
  void operator()(int part);
  /// The pairs and second roots that the job visited, once it is done.
  GravityRootCount Counted() const { return GravityRootCount{pairCount_.load(), secondRoots_.load()}; }

 private:
  // How far one band has come: column blocks below this are done. On its own cache line, as
  // every band's counter is written by one thread and read by another.
  struct alignas(64) Progress {
    std::atomic<int> done{0};
  };

  // Waits until band k has passed column block col and returns how far it has come.
  int WaitBeyond(int k, int col) const;

  int bandBlocks_;
  std::unique_ptr<Progress[]> progress_;
  int capacity_ = 0;
  // The job's: kept here, as a job started on the pool outlives the call that started it.
  GravityColumns c_;
  GravityPairKernel pairs_ = nullptr;
  GravityBlockKernel block_ = nullptr;
  int blocks_ = 0;
  int bands_ = 0;
  std::atomic<int> nextBand_{0};
  std::atomic<std::int64_t> pairCount_{0};
  std::atomic<std::int64_t> secondRoots_{0};
};

}  // namespace sim::detail
