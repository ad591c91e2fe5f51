#include "sim/thread_pool.h"

namespace sim {

ThreadPool::ThreadPool(int threads) {
  const int workers = threads > 1 ? threads - 1 : 0;
  workers_.reserve(static_cast<std::size_t>(workers));
  for (int part = 1; part <= workers; ++part) {
    workers_.emplace_back([this, part] { WorkerLoop(part); });
  }
}

ThreadPool::~ThreadPool() {
  stop_ = true;
  jobNumber_.fetch_add(1, std::memory_order_release);
  jobNumber_.notify_all();
  for (std::thread& t : workers_) t.join();
}

void ThreadPool::RunParts(PartFunction function, void* context) {
  const bool shared = !workers_.empty();
  if (shared) {
    function_ = function;
    context_ = context;
    pending_.store(static_cast<int>(workers_.size()), std::memory_order_relaxed);
    jobNumber_.fetch_add(1, std::memory_order_release);
    jobNumber_.notify_all();
  }
  function(context, 0);
  if (shared) {
    // The wait returns at once when the workers are already done, else sleeps until the last
    // one wakes it; the acquire makes their results visible here.
    for (int left = pending_.load(std::memory_order_acquire); left != 0;
         left = pending_.load(std::memory_order_acquire)) {
      pending_.wait(left, std::memory_order_acquire);
    }
  }
}

void ThreadPool::WorkerLoop(int part) {
  std::uint32_t seen = 0;
  for (;;) {
    jobNumber_.wait(seen, std::memory_order_acquire);
    seen = jobNumber_.load(std::memory_order_acquire);
    if (stop_) return;
    function_(context_, part);
    if (pending_.fetch_sub(1, std::memory_order_acq_rel) == 1) pending_.notify_one();
  }
}

}  // namespace sim
