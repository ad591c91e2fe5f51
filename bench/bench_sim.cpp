// Baseline cost of the simulation's quadratic passes on random populations of a full-HD
// surface: gravity (N * (N - 1) pair evaluations) and merging (N * (N - 1) / 2 pair tests).

#include <benchmark/benchmark.h>

#include <cstdint>

#include "platform/canvas.h"
#include "platform/random.h"
#include "platform/services.h"
#include "sim/gravity.h"
#include "sim/merge.h"
#include "sim/motion.h"
#include "sim/numeric.h"
#include "sim/spawn.h"

namespace {

class SeededRandom : public platform::RandomSource {
 public:
  explicit SeededRandom(float seed) { generator_.Seed(seed); }
  float Rnd() override { return generator_.Next(); }

 private:
  platform::UniformRandom generator_;
};

class NoEvents : public platform::EventPump {
 public:
  void DoEvents() override {}
};

constexpr float kWidth = 1920;
constexpr float kHeight = 1080;

platform::Canvas FullHdSurface() {
  platform::Canvas surface(1, 1);
  surface.SetScaleWidth(kWidth);
  surface.SetScaleHeight(kHeight);
  return surface;
}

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
  const platform::Canvas surface = FullHdSurface();
  SeededRandom rnd(1234.5f);
  sim::Spawn(w, surface, rnd);
  sim::ComputeGravityReference(w, 1920, 1080);
  sim::CameraValues cam;
  sim::MoveParticles(w, kWidth, kHeight, cam);
  return w;
}

void SetPairRate(benchmark::State& state, double pairsPerIteration) {
  state.counters["pairs/s"] =
      benchmark::Counter(pairsPerIteration, benchmark::Counter::kIsIterationInvariantRate);
}

template <void (*Gravity)(sim::World&, std::int32_t, std::int32_t)>
void BM_Gravity(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  sim::World w = RandomPopulation(n);
  for (auto _ : state) {
    Gravity(w, 1920, 1080);
    benchmark::DoNotOptimize(w.Particles.data());
    benchmark::ClobberMemory();
  }
  SetPairRate(state, static_cast<double>(n) * (n - 1));
}

void BM_MergeCollisions(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const sim::World start = RandomPopulation(n);
  platform::Canvas surface = FullHdSurface();
  NoEvents pump;
  int merged = 0;
  for (auto _ : state) {
    state.PauseTiming();
    sim::World w = start;  // merging changes the population: every pass starts afresh
    state.ResumeTiming();
    sim::MergeCollisions(w, surface, pump);
    merged = n - (w.S.ParticleMax + 1);
    benchmark::DoNotOptimize(w.Particles.data());
  }
  SetPairRate(state, static_cast<double>(n) * (n - 1) / 2);
  state.counters["merges"] = merged;
}

BENCHMARK(BM_Gravity<sim::ComputeGravityReference>)
    ->Name("ComputeGravityReference")
    ->Arg(100)->Arg(1000)->Arg(5000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Gravity<sim::ComputeGravity>)
    ->Name("ComputeGravity")
    ->Arg(100)->Arg(1000)->Arg(5000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MergeCollisions)
    ->Name("MergeCollisions")
    ->Arg(100)->Arg(1000)->Arg(5000)
    ->Unit(benchmark::kMillisecond);

}  // namespace
