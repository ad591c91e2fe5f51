// The simulation's quadratic passes on random populations of a full-HD surface, the fast
// entries side by side with the scalar references on the same populations: gravity
// (N * (N - 1) pair evaluations) and merging (up to N * (N - 1) / 2 pair tests).

#include <benchmark/benchmark.h>

#include <algorithm>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "core/random.h"
#include "core/thread_pool.h"
#include "platform/services.h"
#include "sim/gravity.h"
#include "sim/merge.h"
#include "sim/motion.h"
#include "sim/numeric.h"
#include "sim/spawn.h"

namespace {

using core::SeededRandom;

class NoEvents : public platform::EventPump {
 public:
  void DoEvents() override {}
};

constexpr float kWidth = 1920;
constexpr float kHeight = 1080;

// A spawned population after one frame of gravity and motion, so that particles have the
// velocities that the swept collision test looks at.
sim::World RandomPopulation(int count) {
  sim::World w;
  w.S.ParticleMax = static_cast<std::int16_t>(count - 1);
  w.S.TailMax = 9;
  w.S.Bounce = sim::True;
  w.S.Collisions = sim::True;
  w.S.CollisionPhases = 1;
  w.S.GravityPhases = 1;
  sim::CreatePopulation(w);
  SeededRandom rnd(1234.5f);
  sim::Spawn(w, kWidth, kHeight, rnd);
  sim::ComputeGravityReference(w, 1920, 1080);
  sim::CameraValues cam;
  sim::MoveParticles(w, kWidth, kHeight, cam);
  return w;
}

void SetPairRate(benchmark::State& state, double pairsPerIteration) {
  state.counters["pairs/s"] =
      benchmark::Counter(pairsPerIteration, benchmark::Counter::kIsIterationInvariantRate);
}

// The population of one size, built once per process: building one of 10000 runs the
// reference gravity, over a second.
const sim::World& Population(int count) {
  static std::map<int, sim::World> cache;
  auto it = cache.find(count);
  if (it == cache.end()) it = cache.emplace(count, RandomPopulation(count)).first;
  return it->second;
}

void BM_GravityReference(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  sim::World w = Population(n);
  for (auto _ : state) {
    sim::ComputeGravityReference(w, 1920, 1080);
    benchmark::DoNotOptimize(w.Particles.data());
    benchmark::ClobberMemory();
  }
  SetPairRate(state, static_cast<double>(n) * (n - 1));
}

// Arguments: particles, threads (0: all), kernel (0 automatic, 1 portable, 2 AVX2, 3 AVX-512),
// pairs (0 as the saver chooses, 1 ordered, 2 one root per pair), WrapScreen (0 or 1). Wall
// time is the figure; the CPU column is the whole process's processor time, all threads
// together. "second" is the share of the pairs visited once whose two offsets differed and took
// a second root (only the wrap has any).
void BM_Gravity(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  core::ThreadPool workers(core::ThreadsForProcessors(static_cast<int>(state.range(1))));
  sim::GravityOptions options;
  const std::int64_t kernel = state.range(2);
  options.Path = kernel == 1   ? sim::GravityPath::Portable
                 : kernel == 2 ? sim::GravityPath::Avx2
                 : kernel == 3 ? sim::GravityPath::Avx512
                               : sim::GravityPath::Auto;
  const std::int64_t pairs = state.range(3);
  options.Pairs = pairs == 1   ? sim::GravityPairs::Ordered
                  : pairs == 2 ? sim::GravityPairs::OneRootPerPair
                               : sim::GravityPairs::Auto;
  sim::Gravity gravity(options);
  sim::World w = Population(n);
  w.S.WrapScreen = state.range(4) != 0 ? sim::True : sim::False;
  for (auto _ : state) {
    gravity.Compute(w, workers, 1920, 1080);
    benchmark::DoNotOptimize(w.Particles.data());
    benchmark::ClobberMemory();
  }
  SetPairRate(state, static_cast<double>(n) * (n - 1));
  state.counters["threads"] = workers.Threads();
  const sim::GravityRootCount roots = gravity.LastRootCount();
  // Every case has the counter (0 for ordered pairs): the CSV output needs the same columns.
  state.counters["second"] =
      roots.Pairs > 0 ? static_cast<double>(roots.SecondRoots) / static_cast<double>(roots.Pairs) : 0;
  const sim::GravityPath path = gravity.ActivePath();
  state.SetLabel(std::string(path == sim::GravityPath::Avx512 ? "avx512"
                             : path == sim::GravityPath::Avx2 ? "avx2"
                             : path == sim::GravityPath::Neon ? "neon"
                                                              : "portable") +
                 (roots.Pairs > 0 ? " one root" : " ordered"));
}

// The fast pass with one object for every pass, as a run keeps it from frame to frame.
void MergeFast(sim::World& w, const sim::MergeObserver& merged, platform::EventPump& pump) {
  static sim::Merging merging;
  merging.MergeCollisions(w, merged, pump);
}

template <void (*Merge)(sim::World&, const sim::MergeObserver&, platform::EventPump&)>
void BM_Merge(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const sim::World& start = Population(n);
  NoEvents pump;
  int merged = 0;
  sim::World w = start;
  for (auto _ : state) {
    state.PauseTiming();
    w = start;  // merging changes the population: every pass starts afresh
    state.ResumeTiming();
    Merge(w, {}, pump);
    merged = n - (w.S.ParticleMax + 1);
    benchmark::DoNotOptimize(w.Particles.data());
  }
  SetPairRate(state, static_cast<double>(n) * (n - 1) / 2);
  state.counters["merges"] = merged;
}

// The fastest of the repetitions (with --benchmark_repetitions): on a machine that other work
// shares, the figure least disturbed by it.
double Fastest(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }

BENCHMARK(BM_GravityReference)
    ->Name("ComputeGravityReference")
    ->Arg(100)->Arg(1000)->Arg(5000)->Arg(10000)
    ->ComputeStatistics("min", Fastest)
    ->Unit(benchmark::kMillisecond);
// Every case (particles, threads, wrap) with the AVX2 kernel's ordered pairs (the kernel
// before AVX-512 and one root per pair), then the automatic kernel with ordered pairs, as the
// saver chooses, and one root per pair, side by side; and the portable kernel's cases. The scripts
// bench/gravity_pairs.sh and bench/gravity_kernels.sh compare them in turn.
void GravityCases(benchmark::internal::Benchmark* b) {
  const std::vector<std::vector<std::int64_t>> cases = {
      {100, 1, 0},   {100, 0, 0},   {1000, 1, 0},  {1000, 2, 0},  {1000, 0, 0},  {1000, 1, 1},
      {2000, 1, 0},  {2000, 2, 0},  {5000, 1, 0},  {5000, 2, 0},  {5000, 4, 0},  {5000, 0, 0},
      {5000, 1, 1},  {5000, 2, 1},  {5000, 0, 1},  {10000, 1, 0}, {10000, 2, 0}, {10000, 4, 0},
      {10000, 8, 0}, {10000, 0, 0}, {10000, 1, 1}, {10000, 2, 1}, {10000, 4, 1}, {10000, 0, 1},
      {1000, 2, 1},  {1000, 0, 1}};
  for (const std::vector<std::int64_t>& c : cases) {
    b->Args({c[0], c[1], 2, 1, c[2]});
    for (std::int64_t pairs : {1, 0, 2}) b->Args({c[0], c[1], 0, pairs, c[2]});
  }
  for (std::int64_t wrap : {0, 1}) {
    for (std::int64_t pairs : {1, 0, 2}) b->Args({10000, 1, 1, pairs, wrap});
  }
}

BENCHMARK(BM_Gravity)
    ->Name("ComputeGravity")
    ->ArgNames({"n", "threads", "kernel", "pairs", "wrap"})
    ->Apply(GravityCases)
    ->UseRealTime()->MeasureProcessCPUTime()
    ->ComputeStatistics("min", Fastest)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Merge<sim::MergeCollisionsReference>)
    ->Name("MergeCollisionsReference")
    ->Arg(100)->Arg(1000)->Arg(5000)->Arg(10000)
    ->ComputeStatistics("min", Fastest)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Merge<MergeFast>)
    ->Name("MergeCollisions")
    ->Arg(100)->Arg(1000)->Arg(5000)->Arg(10000)
    ->ComputeStatistics("min", Fastest)
    ->Unit(benchmark::kMillisecond);

}  // namespace
