#pragma once
// A small persistent set of worker threads for the simulation's quadratic passes and the
// drawing. A frame hands the workers two or three jobs a few tens of microseconds apart and
// then waits 10 ms. Between jobs a worker first watches for the next one for a short while
// (waking a sleeping thread costs tens of microseconds on a virtual machine, more than most
// frames' gaps), then sleeps on a condition variable of its own, so the paced wait costs no
// processor time. Each worker has its own mutex: one shared by all made every woken worker
// queue for it, one after another. (std::atomic::wait was tried first: the standard library
// shipped for mingw loses its wake-ups and hung the Windows build.)

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace core {

/// One step of a busy wait: tells the processor that this thread is spinning, so that a
/// sibling thread on the same core, or the hypervisor, can use the time.
inline void CpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

/// Watches ready() for up to budget and tells whether it became true: the short wait before a
/// thread goes to sleep, for events that usually come within microseconds. After the first
/// few steps it gives its processor up between looks: on a machine with more threads ready
/// than processors, the thread being waited for may need this one's.
template <class Ready>
bool SpinFor(std::chrono::nanoseconds budget, const Ready& ready) {
  const auto until = std::chrono::steady_clock::now() + budget;
  for (int k = 0; k < 64; ++k) {
    if (ready()) return true;
    CpuRelax();
  }
  while (std::chrono::steady_clock::now() < until) {
    if (ready()) return true;
    std::this_thread::yield();
  }
  return ready();
}

/// Starts a thread that runs work; throws std::system_error when the system refuses one.
using ThreadStarter = std::function<std::thread(std::function<void()> work)>;

/// The starter that ThreadPool uses unless told otherwise: a plain std::thread.
std::thread StartThread(std::function<void()> work);

/// The threads of a pool for the processors that the process may use, as the platform counts
/// them (its affinity, a quota); 0 or less: the machine's, as the standard library counts them.
/// At most 1024, however many are counted.
int ThreadsForProcessors(int processors);

/// No more of available threads than work keeps busy at perThread of it each (at least one): a
/// worker woken for less spends more processor time waking and watching than it saves.
int ThreadsToKeepBusy(int available, std::uint64_t work, std::uint64_t perThread);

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

  /// Runs job(index) once for every index 0 .. Threads() - 1, on the threads of the pool, and
  /// returns when every call is done. The caller makes the call with index 0. Each thread
  /// takes its own index (the caller 0, each worker its own) and then any not yet begun: a
  /// worker that wakes late finds its index taken and the job does not wait for it. So a job
  /// must share its work out by what its calls claim as they run, never by index alone, and
  /// no call may wait for another index's call to begin; an index is only a hint of which
  /// thread runs it, the same from one job to the next while the workers keep up, which keeps
  /// each index's memory in that processor's cache. job is called concurrently from several
  /// threads and must not throw. One caller at a time.
  template <class Job>
  void Run(Job& job) {
    Run(job, Threads());
  }

  /// The same with only `parts` indexes, 0 .. parts - 1 (taken as 1 up to Threads()): only so
  /// many threads are woken, so that a small job costs no processor time on the others.
  template <class Job>
  void Run(Job& job, int parts) {
    RunParts([](void* context, int part) { (*static_cast<Job*>(context))(part); }, &job, parts);
  }

  /// Starts job(index) for every index 0 .. parts - 1 (taken as 1 up to Threads() - 1) on the
  /// workers alone and returns at once, so that the caller can wait for something else
  /// meanwhile; Finish waits for it. job must live until then. The same rules hold as for
  /// Run, but that no index is the caller's. Without workers the job runs here, before Start
  /// returns. A Run, another Start or the pool's end first waits for the job started.
  template <class Job>
  void Start(Job& job, int parts) {
    StartParts([](void* context, int part) { (*static_cast<Job*>(context))(part); }, &job, parts);
  }
  /// Waits until the job that Start started is done; at once when there is none.
  void Finish();

 private:
  using PartFunction = void (*)(void* context, int part);
  void RunParts(PartFunction function, void* context, int parts);
  void StartParts(PartFunction function, void* context, int parts);
  // Publishes a job of parts indexes, the first `first` of them taken already.
  std::uint64_t Begin(PartFunction function, void* context, int parts, int first);
  void WaitUntilDone();
  void WorkerLoop(int worker);
  void StopWorkers();
  void Publish(std::uint64_t job);
  void WakeChildren(int thread);
  void ClaimAndRun(std::uint64_t job, int own);

  // A worker's own sleeping place, on a cache line of its own.
  struct alignas(64) Sleeper {
    std::mutex Mutex;
    std::condition_variable Wake;
    bool Sleeping = false;  // under Mutex: the caller must notify
    // The last job whose call with this index has been claimed: an index is free for job J
    // while this is below J.
    std::atomic<std::uint64_t> Taken{0};
  };

  std::vector<std::thread> workers_;
  std::unique_ptr<Sleeper[]> sleepers_;
  std::string startError_;
  // The job: written by the caller before it publishes a new job in job_ (release), read by
  // a thread after it has claimed one of the job's indexes (acquire). The caller publishes the
  // next job only when every claimed index is done, so no one still reads these then.
  PartFunction function_ = nullptr;
  void* context_ = nullptr;
  // The job's indexes (at Stop, every thread). Atomic, though published with the job: a worker
  // slow to wake its children may still read it while the next job is set up.
  std::atomic<int> parts_{1};
  // The serial number of the job out, or Stop: the end, the one job that every worker must
  // see (a flag beside the number could end a worker that saw the job before, before it woke
  // its children for the end).
  static constexpr std::uint64_t Stop = ~std::uint64_t{0};
  alignas(64) std::atomic<std::uint64_t> job_{0};
  // Indexes of the job not yet done; the thread that ends the last wakes the caller if it
  // went to sleep.
  alignas(64) std::atomic<int> pending_{0};
  std::mutex doneMutex_;
  std::condition_variable done_;
  bool callerSleeping_ = false;  // under doneMutex_
  // A started job runs with its indexes one up (index 0, the caller's, taken at the start),
  // so that each worker finds an index of its own: the function gets index - shift_.
  int shift_ = 0;
  bool started_ = false;  // a job of Start's not yet finished; the caller's alone
};

}  // namespace core
