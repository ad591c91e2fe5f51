#include "core/thread_pool.h"

#include <algorithm>
#include <system_error>
#include <utility>

namespace core {
namespace {

// How long a worker watches for the next job before it sleeps: longer than the gaps between
// one frame's jobs (motion and merging between gravity and the drawing take tens of
// microseconds), much shorter than the paced wait after the frame, through which it sleeps.
constexpr std::chrono::microseconds WorkerWatch{20};

// How long the caller, its own part done, watches for the workers to finish before it sleeps:
// the parts of a job end close together, and a sleeping caller costs a wake-up.
constexpr std::chrono::microseconds CallerWatch{200};

constexpr int MostThreads = 1024;

}  // namespace

std::thread StartThread(std::function<void()> work) { return std::thread(std::move(work)); }

int ThreadsForProcessors(int processors) {
  if (processors > 0) return std::min(processors, MostThreads);
  const unsigned n = std::thread::hardware_concurrency();
  return n == 0 ? 1 : static_cast<int>(std::min(n, static_cast<unsigned>(MostThreads)));
}

int ThreadsToKeepBusy(int available, std::uint64_t work, std::uint64_t perThread) {
  if (available <= 1 || perThread == 0) return std::max(available, 1);
  const std::uint64_t busy = std::max<std::uint64_t>((work + perThread - 1) / perThread, 1);
  return static_cast<int>(std::min<std::uint64_t>(static_cast<std::uint64_t>(available), busy));
}

ThreadPool::ThreadPool(int threads, const ThreadStarter& start) {
  const int workers = threads > 1 ? threads - 1 : 0;
  workers_.reserve(static_cast<std::size_t>(workers));
  sleepers_ = std::make_unique<Sleeper[]>(static_cast<std::size_t>(workers) + 1);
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

ThreadPool::~ThreadPool() {
  Finish();
  StopWorkers();
}

void ThreadPool::WakeChildren(int thread) {
  // Telling a sleeping thread costs the teller a system call, which on a virtual machine
  // takes microseconds; so each thread tells two, in a tree, the caller at its root: the
  // caller is soon free for its own part, and the rest wake in a few steps, not one by one.
  // Only the threads the job has indexes for: the others sleep on.
  const int parts = parts_.load(std::memory_order_relaxed);
  for (int child = 2 * thread + 1; child <= 2 * thread + 2; ++child) {
    if (child > static_cast<int>(workers_.size()) || child >= parts) return;
    Sleeper& s = sleepers_[static_cast<std::size_t>(child)];
    bool sleeping;
    {
      // A worker that is about to sleep looks at job_ under its own mutex after saying so,
      // and this looks under the same mutex: either it sees the new job or it is told.
      std::lock_guard<std::mutex> lock(s.Mutex);
      sleeping = s.Sleeping;
    }
    if (sleeping) s.Wake.notify_one();
  }
}

void ThreadPool::Publish(std::uint64_t job) {
  job_.store(job, std::memory_order_release);
  WakeChildren(0);
}

void ThreadPool::StopWorkers() {
  parts_.store(Threads(), std::memory_order_relaxed);
  Publish(Stop);
  for (std::thread& t : workers_) t.join();
  workers_.clear();
}

void ThreadPool::ClaimAndRun(std::uint64_t job, int own) {
  // Index 0 is the caller's alone, which is always there to take it (and so callers may
  // count on making that call themselves); the workers sweep the others from their own on.
  const int parts = parts_.load(std::memory_order_relaxed);
  if (own != 0 && parts < 2) return;
  for (int step = 0; step < parts; ++step) {
    const int index = own == 0 ? step : 1 + (own - 1 + step) % (parts - 1);
    if (own != 0 && step == parts - 1) break;
    std::atomic<std::uint64_t>& taken = sleepers_[static_cast<std::size_t>(index)].Taken;
    std::uint64_t seen = taken.load(std::memory_order_acquire);
    bool claimed = false;
    // A thread that saw an older job is stopped here: a finished job leaves every index
    // taken at its number, and the next job's claims are higher still.
    while (seen < job && !(claimed = taken.compare_exchange_weak(
                               seen, job, std::memory_order_acq_rel, std::memory_order_acquire))) {
    }
    if (!claimed) continue;
    function_(context_, index - shift_);
    if (pending_.fetch_sub(1, std::memory_order_acq_rel) == 1) {
      // The caller decides under this mutex whether to sleep, after looking at pending_.
      std::lock_guard<std::mutex> lock(doneMutex_);
      if (callerSleeping_) done_.notify_one();
    }
  }
}

std::uint64_t ThreadPool::Begin(PartFunction function, void* context, int parts, int first) {
  function_ = function;
  context_ = context;
  shift_ = first;
  parts_.store(parts, std::memory_order_relaxed);
  pending_.store(parts - first, std::memory_order_relaxed);
  const std::uint64_t job = job_.load(std::memory_order_relaxed) + 1;
  // The indexes this job has none of are taken for it at once, so that every index stands at
  // this job's number or above once it is done, as the claims below rely on: a worker still
  // on an older job finds nothing to claim, though parts_ may already be a later job's.
  for (int index = 0; index < Threads(); ++index) {
    if (index < first || index >= parts) {
      sleepers_[static_cast<std::size_t>(index)].Taken.store(job, std::memory_order_relaxed);
    }
  }
  Publish(job);
  return job;
}

void ThreadPool::WaitUntilDone() {
  auto done = [this] { return pending_.load(std::memory_order_acquire) == 0; };
  if (SpinFor(CallerWatch, done)) return;
  std::unique_lock<std::mutex> lock(doneMutex_);
  callerSleeping_ = true;
  done_.wait(lock, done);
  callerSleeping_ = false;
}

void ThreadPool::RunParts(PartFunction function, void* context, int parts) {
  Finish();
  parts = std::clamp(parts, 1, Threads());
  if (parts == 1) {
    function(context, 0);
    return;
  }
  ClaimAndRun(Begin(function, context, parts, 0), 0);
  WaitUntilDone();
}

void ThreadPool::StartParts(PartFunction function, void* context, int parts) {
  Finish();
  if (workers_.empty()) {
    function(context, 0);
    return;
  }
  parts = std::clamp(parts, 1, Threads() - 1);
  // Index 0 is taken from the start; the workers take 1 .. parts, each its own first.
  Begin(function, context, parts + 1, 1);
  started_ = true;
}

void ThreadPool::Finish() {
  if (!started_) return;
  started_ = false;
  WaitUntilDone();
}

void ThreadPool::WorkerLoop(int worker) {
  Sleeper& me = sleepers_[static_cast<std::size_t>(worker)];
  std::uint64_t seen = 0;  // the last job this worker has looked at
  for (;;) {
    auto published = [&] { return job_.load(std::memory_order_acquire) != seen; };
    if (!SpinFor(WorkerWatch, published)) {
      std::unique_lock<std::mutex> lock(me.Mutex);
      me.Sleeping = true;
      me.Wake.wait(lock, published);
      me.Sleeping = false;
    }
    seen = job_.load(std::memory_order_acquire);
    WakeChildren(worker);
    if (seen == Stop) return;
    ClaimAndRun(seen, worker);
  }
}

}  // namespace core
