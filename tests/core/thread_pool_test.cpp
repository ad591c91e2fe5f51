#include "core/thread_pool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <random>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

#include "tests/support/process_time.h"
#include "tests/support/refusing_starter.h"

namespace core {
namespace {

// Every index once, the caller's first; a worker not there in time leaves its index to
// whichever thread is free, so a job may run on fewer threads than the pool has.
TEST(ThreadPool, RunsEveryPartOnceOnThePoolsThreads) {
  for (int threads : {1, 2, 3, 8}) {
    SCOPED_TRACE("threads " + std::to_string(threads));
    ThreadPool pool(threads);
    ASSERT_EQ(threads, pool.Threads());
    std::vector<int> runs(static_cast<std::size_t>(threads), 0);
    std::mutex m;
    std::set<std::thread::id> ids;
    auto job = [&](int part) {
      std::lock_guard<std::mutex> lock(m);
      ++runs[static_cast<std::size_t>(part)];
      ids.insert(std::this_thread::get_id());
    };
    std::thread::id caller;
    auto first = [&](int part) {
      if (part == 0) caller = std::this_thread::get_id();
      job(part);
    };
    pool.Run(first);
    EXPECT_EQ(std::vector<int>(static_cast<std::size_t>(threads), 1), runs);
    EXPECT_GE(static_cast<std::size_t>(threads), ids.size());
    EXPECT_EQ(std::this_thread::get_id(), caller) << "the caller makes the call with index 0";
  }
}

// A started job runs on the workers alone, every index once, while the caller is free: the
// job here cannot end before the caller lets it, so Start must have come back first. Finish
// waits for the end, and a Run or another Start after a Start waits for it too.
TEST(ThreadPool, AStartedJobRunsOnTheWorkersWhileTheCallerGoesOn) {
  for (int threads : {2, 3, 8}) {
    for (int parts : {1, 2, threads - 1, threads + 4}) {
      SCOPED_TRACE("threads " + std::to_string(threads) + ", parts " + std::to_string(parts));
      ThreadPool pool(threads);
      const int expected = std::clamp(parts, 1, threads - 1);
      std::vector<std::atomic<int>> calls(static_cast<std::size_t>(threads));
      std::atomic<bool> released{false};
      std::atomic<bool> onCaller{false};
      const std::thread::id caller = std::this_thread::get_id();
      auto job = [&](int part) {
        if (std::this_thread::get_id() == caller) onCaller = true;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!released.load() && std::chrono::steady_clock::now() < until) std::this_thread::yield();
        calls[static_cast<std::size_t>(part)].fetch_add(1);
      };
      pool.Start(job, parts);
      for (auto& c : calls) EXPECT_EQ(c.load(), 0) << "a part ended before the caller let it";
      released = true;
      pool.Finish();
      for (int i = 0; i < threads; ++i) {
        EXPECT_EQ(calls[static_cast<std::size_t>(i)].load(), i < expected ? 1 : 0) << "index " << i;
      }
      EXPECT_FALSE(onCaller.load()) << "a started job ran on the caller's thread";
      pool.Finish();  // nothing started: at once

      // A Run after a Start sees the started job's results.
      std::vector<long> slots(static_cast<std::size_t>(threads), 0);
      for (int round = 1; round <= 200; ++round) {
        auto add = [&](int part) { slots[static_cast<std::size_t>(part)] += 1; };
        pool.Start(add, parts);
        auto check = [&](int part) {
          if (part == 0) {
            for (int i = 0; i < expected; ++i) ASSERT_EQ(slots[static_cast<std::size_t>(i)], round);
          }
        };
        if (round % 2 == 0) {
          pool.Run(check, 1);
        } else {
          pool.Finish();
          check(0);
        }
      }
    }
  }
}

// Without workers a started job runs on the caller, before Start comes back; a pool that ends
// with a job started waits for it.
TEST(ThreadPool, AStartedJobWithoutWorkersRunsAtOnceAndAnEndWaitsForOne) {
  ThreadPool alone(1);
  int ran = 0;
  auto once = [&](int part) { ran += part == 0 ? 1 : 100; };
  alone.Start(once, 3);
  EXPECT_EQ(ran, 1);
  alone.Finish();

  std::atomic<int> done{0};
  {
    ThreadPool pool(4);
    auto slow = [&](int) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      done.fetch_add(1);
    };
    pool.Start(slow, 3);
  }
  EXPECT_EQ(done.load(), 3);
}

// Many short jobs back to back: a lost wake-up would hang here, a job run twice or a result
// not yet visible to the caller would break the sums.
TEST(ThreadPool, BackToBackJobsLoseNoPartAndShowEveryResult) {
  ThreadPool pool(4);
  std::vector<long> slots(4, 0);
  for (int job = 1; job <= 5000; ++job) {
    auto add = [&](int part) { slots[static_cast<std::size_t>(part)] += job; };
    pool.Run(add);
    const long expected = static_cast<long>(job) * (job + 1) / 2;
    for (long s : slots) ASSERT_EQ(expected, s) << "after job " << job;
  }
}

// Jobs of fewer parts than the pool has, back to back and mixed with whole ones: each job
// runs exactly its indexes, each once, and the threads it has no index for run nothing of it,
// also when they were still watching for work from a larger job before.
TEST(ThreadPool, JobsOfFewerPartsRunExactlyTheirIndexes) {
  ThreadPool pool(6);
  std::vector<std::atomic<int>> calls(6);
  std::mt19937 gen(7);
  for (int job = 1; job <= 4000; ++job) {
    const int parts = std::uniform_int_distribution<int>(0, 7)(gen);  // 0 and 7 are clamped
    for (auto& c : calls) c.store(0);
    auto count = [&](int part) { calls[static_cast<std::size_t>(part)].fetch_add(1); };
    pool.Run(count, parts);
    const int expected = std::clamp(parts, 1, 6);
    for (int i = 0; i < 6; ++i) {
      ASSERT_EQ(calls[static_cast<std::size_t>(i)].load(), i < expected ? 1 : 0)
          << "index " << i << " of job " << job << " with " << parts << " parts";
    }
  }
}

using testsupport::RefusingStarter;

// A system that refuses a thread after k have started (a process limit): the pool keeps the k
// workers, and every job runs on them and the caller, each part once, on threads of their own.
TEST(ThreadPool, RefusedThreadsLeaveAPoolOfThoseThatStarted) {
  for (int started : {0, 1, 4}) {
    SCOPED_TRACE("workers started " + std::to_string(started));
    RefusingStarter refusing(started);
    {
      ThreadPool pool(8, refusing);
      ASSERT_EQ(started + 1, pool.Threads());
      EXPECT_NE("", pool.StartError());
      EXPECT_EQ(started, refusing.Running());
      const auto parts = static_cast<std::size_t>(pool.Threads());
      std::vector<long> slots(parts, 0);
      std::mutex m;
      std::set<std::thread::id> ids;
      for (int job = 1; job <= 200; ++job) {
        auto add = [&](int part) {
          slots[static_cast<std::size_t>(part)] += job;
          std::lock_guard<std::mutex> lock(m);
          ids.insert(std::this_thread::get_id());
        };
        pool.Run(add);
      }
      EXPECT_EQ(std::vector<long>(parts, 200L * 201 / 2), slots);
      EXPECT_GE(parts, ids.size()) << "a call on a thread that is not the pool's";
    }
    EXPECT_EQ(0, refusing.Running()) << "workers left running after the pool";
  }
  // Every thread granted: no error to tell.
  ThreadPool whole(4, RefusingStarter(3));
  EXPECT_EQ(4, whole.Threads());
  EXPECT_EQ("", whole.StartError());
}

// Anything else thrown while the workers start passes on to the owner, and the workers already
// started are stopped and joined first (a joinable thread destroyed ends the process).
TEST(ThreadPool, AnyOtherFailureWhileStartingJoinsTheWorkersStartedSoFar) {
  for (int started : {0, 1, 4}) {
    SCOPED_TRACE("workers started " + std::to_string(started));
    RefusingStarter failing(started, RefusingStarter::Refusal::Other);
    EXPECT_THROW(ThreadPool(8, failing), std::runtime_error);
    EXPECT_EQ(started, failing.Started());
    EXPECT_EQ(0, failing.Running());
  }
}

// Workers that cannot run yet (here held before their loop; in the saver, waiting for a
// processor or still waking) do not hold a job up: the caller runs their indexes, each once,
// and the pool goes on with them once they come. A job that waited for them would hang here.
TEST(ThreadPool, JobsDoNotWaitForWorkersThatAreLate) {
  std::mutex m;
  std::condition_variable cv;
  bool released = false;
  auto held = [&](std::function<void()> work) {
    return std::thread([&, work = std::move(work)] {
      {
        std::unique_lock<std::mutex> lock(m);
        cv.wait(lock, [&] { return released; });
      }
      work();
    });
  };
  {
    ThreadPool pool(4, held);
    ASSERT_EQ(4, pool.Threads());
    std::vector<long> slots(4, 0);
    std::set<std::thread::id> ids;
    for (int job = 1; job <= 100; ++job) {
      auto add = [&](int part) {
        slots[static_cast<std::size_t>(part)] += job;
        std::lock_guard<std::mutex> lock(m);
        ids.insert(std::this_thread::get_id());
      };
      pool.Run(add);
    }
    EXPECT_EQ(std::vector<long>(4, 100L * 101 / 2), slots);
    EXPECT_EQ(std::set<std::thread::id>{std::this_thread::get_id()}, ids);
    {
      std::lock_guard<std::mutex> lock(m);
      released = true;
    }
    cv.notify_all();
    for (int job = 1; job <= 2000; ++job) {
      auto add = [&](int part) { slots[static_cast<std::size_t>(part)] += 1; };
      pool.Run(add);
    }
    EXPECT_EQ(std::vector<long>(4, 100L * 101 / 2 + 2000), slots);
  }  // the workers, released, are joined
}

// Workers asleep between jobs (the pause is far longer than their watch) are all woken for
// the next: the caller's call waits, with a generous bound, until every other index has begun,
// which only the workers can do. A wake-up lost anywhere in the tree of wakers fails here.
TEST(ThreadPool, SleepingWorkersAreAllWokenForTheNextJob) {
  for (int threads : {2, 3, 8, 15}) {
    SCOPED_TRACE("threads " + std::to_string(threads));
    ThreadPool pool(threads);
    for (int round = 0; round < 5; ++round) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      std::atomic<int> begun{0};
      std::atomic<bool> allCame{false};
      auto job = [&](int part) {
        if (part != 0) {
          begun.fetch_add(1);
          return;
        }
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (begun.load() < threads - 1 && std::chrono::steady_clock::now() < until) {
          std::this_thread::yield();
        }
        allCame = begun.load() == threads - 1;
      };
      pool.Run(job);
      ASSERT_TRUE(allCame.load()) << "round " << round << ": " << begun.load() << " of "
                                  << threads - 1 << " workers came";
    }
  }
}

// A pool ended right after a job that its workers may not all have seen: each must still see
// the end and tell the workers it wakes, or one of them sleeps on and the pool's end waits for
// it for ever. Pools deep enough to have workers woken by workers, jobs far enough apart for
// them to sleep, many times over; a hang is reported rather than waited out.
TEST(ThreadPool, EndsWhateverJobItsWorkersLastSaw) {
  auto done = std::make_shared<std::atomic<bool>>(false);
  std::thread([done] {
    for (int round = 0; round < 300; ++round) {
      ThreadPool pool(round % 2 == 0 ? 9 : 15);
      for (int job = 0; job < 20; ++job) {
        auto nothing = [](int) {};
        pool.Run(nothing);
        std::this_thread::sleep_for(std::chrono::microseconds(30));
      }
    }
    done->store(true);
  }).detach();
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (!done->load() && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  if (!done->load()) {
    // The stuck pool cannot be unwound; end here rather than at the suite's time limit.
    std::fprintf(stderr, "a pool's end waited for a worker that was never told\n");
    std::abort();
  }
}

// Between jobs the workers sleep: through a 200 ms pause after a job, a pool of all the
// hardware's threads uses next to no processor time (spinning would use 200 ms per worker).
TEST(ThreadPool, IdleWorkersSleep) {
  using testsupport::ProcessSeconds;
  const int threads = static_cast<int>(std::max(2u, std::thread::hardware_concurrency()));
  ThreadPool pool(threads);
  std::atomic<int> ran{0};
  auto job = [&](int) { ran.fetch_add(1); };
  pool.Run(job);
  ASSERT_EQ(threads, ran.load());
  // The clock counts processor time at all: spinning shows in it. Spun until it shows rather
  // for a fixed wall time, because on a loaded machine a quarter second of wall time can bring
  // this process far less than a tenth of a second on a processor.
  const double busyStart = ProcessSeconds();
  ASSERT_GE(busyStart, 0);
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (ProcessSeconds() - busyStart <= 0.1 && std::chrono::steady_clock::now() < until) {
  }
  ASSERT_GT(ProcessSeconds() - busyStart, 0.1) << "the processor-time clock does not count";

  const double before = ProcessSeconds();
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_LT(ProcessSeconds() - before, 0.05) << "processor time of the whole process while it waited";
  pool.Run(job);
  EXPECT_EQ(2 * threads, ran.load());
}

// A pool follows the processors the platform counted (an affinity or a quota below the
// machine's), else the machine's, up to a bound.
TEST(ThreadsForProcessors, TheProcessorsCountedElseTheHardwareConcurrency) {
  const unsigned hardware = std::thread::hardware_concurrency();
  const int machine = hardware == 0 ? 1 : static_cast<int>(hardware);
  EXPECT_EQ(2, ThreadsForProcessors(2));
  EXPECT_EQ(1, ThreadsForProcessors(1));
  EXPECT_EQ(1024, ThreadsForProcessors(5000));
  EXPECT_EQ(machine, ThreadsForProcessors(0));
  EXPECT_EQ(machine, ThreadsForProcessors(-3));
}

// Gravity and the painter wake a thread per share of work, rounded up, never more than the
// pool has and never none.
TEST(ThreadsToKeepBusy, AThreadPerShareOfWorkRoundedUpWithinThePool) {
  struct Case {
    int available;
    std::uint64_t work, perThread;
    int expected;
  } const cases[] = {
      {15, 1000ull * 1000, 2ull * 384 * 384, 4},  // 1 000 particles' pairs: four, not fifteen
      {15, 8192, 8192, 1},                         // exactly one share
      {15, 8193, 8192, 2},                         // a dot more takes a second thread
      {3, 100000, 8192, 3},                        // no more than the pool has
      {1, 100000, 8192, 1},
      {15, 0, 8192, 1},                            // never none
      {8, 5, 0, 8},                                // no share given: the whole pool
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.expected, ThreadsToKeepBusy(c.available, c.work, c.perThread))
        << c.available << " threads, work " << c.work << ", " << c.perThread << " a thread";
  }
}

}  // namespace
}  // namespace core
