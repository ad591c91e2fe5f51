#include "sim/thread_pool.h"

#include <cassert>

namespace sim {

ThreadPool::ThreadPool(int threads) {
  const int workers = threads > 1 ? threads - 1 : 0;
  workers_.reserve(static_cast<std::size_t>(workers));
  for (int part = 1; part <= workers; ++part) {
    workers_.emplace_back([this, part] { WorkerLoop(part); });
  }
}

ThreadPool::~ThreadPool() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  for (std::thread& t : workers_) t.join();
}

void ThreadPool::RunParts(int parts, PartFunction function, void* context) {
  assert(parts >= 1 && parts <= Threads());
  if (parts > 1) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      function_ = function;
      context_ = context;
      parts_ = parts;
      pending_ = parts - 1;
      ++jobNumber_;
    }
    wake_.notify_all();
  }
  function(context, 0);
  if (parts > 1) {
    std::unique_lock<std::mutex> lock(mutex_);
    finished_.wait(lock, [this] { return pending_ == 0; });
  }
}

void ThreadPool::WorkerLoop(int part) {
  std::uint64_t seen = 0;
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    wake_.wait(lock, [&] { return stop_ || jobNumber_ != seen; });
    if (stop_) return;
    seen = jobNumber_;
    // A job with fewer parts than the pool has workers leaves the others asleep.
    if (part >= parts_) continue;
    const PartFunction function = function_;
    void* const context = context_;
    lock.unlock();
    function(context, part);
    lock.lock();
    if (--pending_ == 0) finished_.notify_one();
  }
}

}  // namespace sim
