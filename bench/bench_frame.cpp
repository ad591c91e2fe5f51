// Whole frames of the running saver, exactly as the run cycle runs them (gravity, motion,
// merging when on, drawing, the paced wait on the headless backend's virtual clock), on a
// full-HD surface with trails of 20 points.

#include <benchmark/benchmark.h>

#include <cstdint>

#include "app/run_cycle.h"
#include "platform/headless/headless_services.h"
#include "render/saver_window.h"
#include "sim/numeric.h"
#include "sim/spawn.h"

namespace {

void BM_Frame(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  const bool collisions = state.range(1) != 0;
  platform::HeadlessServices::Options o;
  o.Width = 1920;
  o.Height = 1080;
  platform::HeadlessServices rt(o);
  platform::Canvas& window = rt.ShowSaverWindow({});
  render::InitSaverWindow(window);

  app::RunState st;
  st.W.S.ParticleMax = static_cast<std::int16_t>(count - 1);
  st.W.S.TailMax = 19;
  st.W.S.TailTrail = sim::True;
  st.W.S.Bounce = sim::True;
  st.W.S.Collisions = collisions ? sim::True : sim::False;
  st.W.S.CollisionPhases = 0;
  st.W.S.GravityPhases = 2;
  st.Running = sim::True;
  rt.Randomize(1.0f);
  sim::CreatePopulation(st.W);
  sim::Spawn(st.W, window, rt);
  for (auto _ : state) {
    app::Frame(st, rt, window);
  }
  state.counters["live"] = st.W.S.ParticleMax + 1;
  state.counters["frames/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// Collisions off keeps the population at its size; on, merging joins the cost (and lowers N).
BENCHMARK(BM_Frame)->ArgsProduct({{100, 1000, 5000}, {0, 1}})->Unit(benchmark::kMillisecond);

}  // namespace
