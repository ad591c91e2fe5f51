#pragma once
// A small persistent set of worker threads for the simulation's quadratic passes. The saver
// runs one job per frame and then waits 10 ms: idle workers block in an atomic wait (a futex
// where the system has one: the processor sleeps) instead of spinning through that wait.

#include <atomic>
#include <cstdint>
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

  /// Runs job(part) once on every thread of the pool, part = 0 .. Threads() - 1, and returns
  /// when every part is done. Part 0 runs on the calling thread. job is called concurrently
  /// from several threads and must not throw. One caller at a time.
  template <class Job>
  void Run(Job& job) {
    RunParts([](void* context, int part) { (*static_cast<Job*>(context))(part); }, &job);
  }

 private:
  using PartFunction = void (*)(void* context, int part);
  void RunParts(PartFunction function, void* context);
  void WorkerLoop(int part);

  std::vector<std::thread> workers_;
  // The job: written by the caller before it publishes a new job number, read by the workers
  // after they see it (the release and acquire on jobNumber_ order them). Every worker takes
  // part in every job and the caller waits for all of them, so no worker is still reading
  // when the caller writes the next job.
  PartFunction function_ = nullptr;
  void* context_ = nullptr;
  bool stop_ = false;
  std::atomic<std::uint32_t> jobNumber_{0};  // workers sleep on it between jobs
  std::atomic<int> pending_{0};              // the caller sleeps on it until it reaches 0
};

}  // namespace sim
