#include "sim/thread_pool.h"

#include <system_error>
#include <utility>

namespace sim {

std::thread StartThread(std::function<void()> work) { return std::thread(std::move(work)); }

ThreadPool::ThreadPool(int threads, const ThreadStarter& start) {
  const int workers = threads > 1 ? threads - 1 : 0;
  workers_.reserve(static_cast<std::size_t>(workers));
  try {
    for (int part = 1; part <= workers; ++part) {
      workers_.push_back(start([this, part] { WorkerLoop(part); }));
    }
  } catch (const std::system_error& e) {
    // Fewer workers make a job slower, not wrong: Run hands it as many parts as Threads()
    // says. The owner decides whether and where to tell.
    startError_ = e.what();
  } catch (...) {
    // Anything else is not the system's refusal; the workers already started must not be left
    // joinable while the pool unwinds (that would end the process).
    StopWorkers();
    throw;
  }
}

ThreadPool::~ThreadPool() { StopWorkers(); }

void ThreadPool::StopWorkers() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
    ++jobNumber_;
  }
  jobReady_.notify_all();
  for (std::thread& t : workers_) t.join();
  workers_.clear();
}

void ThreadPool::RunParts(PartFunction function, void* context) {
  const bool shared = !workers_.empty();
  if (shared) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      function_ = function;
      context_ = context;
      pending_ = static_cast<int>(workers_.size());
      ++jobNumber_;
    }
    jobReady_.notify_all();
  }
  function(context, 0);
  if (shared) {
    std::unique_lock<std::mutex> lock(mutex_);
    jobDone_.wait(lock, [this] { return pending_ == 0; });
  }
}

void ThreadPool::WorkerLoop(int part) {
  std::uint64_t seen = 0;
  for (;;) {
    PartFunction function;
    void* context;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      jobReady_.wait(lock, [&] { return jobNumber_ != seen; });
      seen = jobNumber_;
      if (stop_) return;
      function = function_;
      context = context_;
    }
    function(context, part);
    bool last;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      last = --pending_ == 0;
    }
    if (last) jobDone_.notify_one();
  }
}

}  // namespace sim
