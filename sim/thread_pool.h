#pragma once
// A small persistent set of worker threads for the simulation's quadratic passes. The saver
// runs one job per frame and then waits 10 ms: idle workers sleep on a condition variable
// instead of spinning through that wait. (std::atomic::wait was tried first: the standard
// library shipped for mingw loses its wake-ups and hung the Windows build.)

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace sim {

/// Starts a thread that runs work; throws std::system_error when the system refuses one.
using ThreadStarter = std::function<std::thread(std::function<void()> work)>;

/// The starter that ThreadPool uses unless told otherwise: a plain std::thread.
std::thread StartThread(std::function<void()> work);

class ThreadPool {
 public:
  /// A pool that runs a job in up to `threads` parts at once: the caller plus threads - 1
  /// workers (a count below 1 is taken as 1, which starts no worker). A system that refuses a
  /// thread (a process limit, no memory for a stack) leaves the pool with the workers started
  /// so far, down to none; Threads() and StartError() tell. start is for tests that refuse.
  explicit ThreadPool(int threads, const ThreadStarter& start = StartThread);
  ~ThreadPool();
  ThreadPool(const ThreadPool&) = delete;
  ThreadPool& operator=(const ThreadPool&) = delete;

  /// The number of parts that run at once, the caller included.
  int Threads() const { return static_cast<int>(workers_.size()) + 1; }

  /// Why fewer workers started than were asked for; empty when all of them did.
  const std::string& StartError() const { return startError_; }

  /// Runs job(index) once on every thread of the pool, index 0 .. Threads() - 1, and returns
  /// when every call is done. The calling thread makes the call with index 0. job is called
  /// concurrently from several threads and must not throw. One caller at a time.
  template <class Job>
  void Run(Job& job) {
    RunParts([](void* context, int part) { (*static_cast<Job*>(context))(part); }, &job);
  }

 private:
  using PartFunction = void (*)(void* context, int part);
  void RunParts(PartFunction function, void* context);
  void WorkerLoop(int part);
  void StopWorkers();

  std::vector<std::thread> workers_;
  std::string startError_;
  // The job and the counters, all under mutex_: written by the caller when it publishes a new
  // job number, read by the workers once they see it. Every worker takes part in every job and
  // the caller waits for all of them, so no worker is still reading when the next job is set.
  std::mutex mutex_;
  std::condition_variable jobReady_;  // workers sleep on it between jobs
  std::condition_variable jobDone_;   // the caller sleeps on it until pending_ reaches 0
  PartFunction function_ = nullptr;
  void* context_ = nullptr;
  bool stop_ = false;
  std::uint64_t jobNumber_ = 0;
  int pending_ = 0;
};

}  // namespace sim
