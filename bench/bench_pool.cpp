// The thread pool's own cost: one job that does nothing, handed to every thread and waited
// for, as a frame hands gravity and the drawing to the workers. Right after the previous job
// (the workers may still be awake), and after a real 10 ms sleep as the saver's paced wait
// gives (they are asleep); the wall time of the hand-over is the figure.

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "core/thread_pool.h"

namespace {

void BM_PoolRun(benchmark::State& state) {
  core::ThreadPool pool(static_cast<int>(state.range(0)));
  const bool paced = state.range(1) != 0;
  std::atomic<int> parts{0};
  auto job = [&parts](int) { parts.fetch_add(1, std::memory_order_relaxed); };
  for (auto _ : state) {
    if (paced) {
      state.PauseTiming();
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      state.ResumeTiming();
    }
    pool.Run(job);
  }
  benchmark::DoNotOptimize(parts.load());
}

BENCHMARK(BM_PoolRun)
    ->ArgNames({"threads", "paced"})
    ->ArgsProduct({{2, 4, 15}, {0, 1}})
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace
