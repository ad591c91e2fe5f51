#pragma once
// A small persistent set of worker threads for the simulation's quadratic passes. The saver
// runs one job per frame and then waits 10 ms: idle workers block on a condition variable (the
// processor sleeps) instead of spinning through that wait.

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace sim {

class ThreadPool {
 public:
  /// A pool that runs a job in up to `threads` parts at once: the caller plus threads - 1
  /// workers (a count below 1 is taken as 1, which starts no worker).
  explicit ThreadPool(int threads);
  ~ThreadPool();
  ThreadPool(const ThreadPool&) = delete;
  ThreadPool& operator=(const ThreadPool&) = delete;

  /// The number of parts that run at once, the caller included.
  int Threads() const { return static_cast<int>(workers_.size()) + 1; }

  /// Runs job(part) for part = 0 .. parts - 1 and returns when every part is done. Part 0 runs
  /// on the calling thread, part p on worker p; parts beyond Threads() are not allowed.
  /// job is called concurrently from several threads and must not throw.
  template <class Job>
  void Run(int parts, Job& job) {
    RunParts(parts, [](void* context, int part) { (*static_cast<Job*>(context))(part); }, &job);
  }

 private:
  using PartFunction = void (*)(void* context, int part);
  void RunParts(int parts, PartFunction function, void* context);
  void WorkerLoop(int part);

  std::vector<std::thread> workers_;
  std::mutex mutex_;
  std::condition_variable wake_;      // workers wait here for a new job
  std::condition_variable finished_;  // the caller waits here for the last part
  // Guarded by mutex_: the job, its number (workers run each number once), the parts still
  // running on workers, and the request to stop.
  PartFunction function_ = nullptr;
  void* context_ = nullptr;
  int parts_ = 0;
  std::uint64_t jobNumber_ = 0;
  int pending_ = 0;
  bool stop_ = false;
};

}  // namespace sim
