// Whole frames of the running saver, exactly as the run cycle runs them (gravity, motion,
// merging when on, drawing, the paced wait on the headless backend's virtual clock), on a
// full-HD surface (or a 4K one). Every timed frame starts from the same state, taken after 60 frames that
// fill the trails (run without merging, so the count is the full one), so that runs compare: a
// running population clusters and, with collisions, shrinks. Wall time is the figure; the CPU column is the whole process's processor time,
// every thread together. The stage counters split the wall time of a frame.
//
// The painter argument chooses the drawing: 0 paints every dot in turn straight onto the
// canvas, as the renderer did before the parallel painter (and still does for any pen but the
// merge pen), 1 the parallel painter; the threads argument is what gravity and the painter
// may use (0: all of the hardware's). Old against new in one binary and one run, so that their
// ratio is measured under the same load.

#include <benchmark/benchmark.h>

#include <algorithm>

#include <chrono>
#include <cstdint>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

#include "app/run_cycle.h"
#include "platform/headless/headless_services.h"
#include "render/draw_frame.h"
#include "app/saver_form.h"
#include "core/thread_pool.h"
#include "sim/numeric.h"
#include "sim/spawn.h"

namespace {

struct FrameSetup {
  int count;
  std::int16_t tailMax;  // -1 with trails off
  bool collisions;
  bool parallelPainter = true;
  int threads = 0;          // 0: the hardware's concurrency
  int screenHeight = 1080;  // 1080: 1920 x 1080; 2160: 3840 x 2160
};

// Arguments: particles, TailMax (-1: trails off), collisions, painter (0 in order, 1
// parallel), threads and the screen's height.
FrameSetup SetupOf(const benchmark::State& state) {
  return FrameSetup{static_cast<int>(state.range(0)), static_cast<std::int16_t>(state.range(1)),
                    state.range(2) != 0, state.range(3) != 0, static_cast<int>(state.range(4)),
                    static_cast<int>(state.range(5))};
}

// A spawned run, ready for its first frame.
class Run {
 public:
  explicit Run(const FrameSetup& s) : rt_(Options(s)), workers_(core::ThreadsForProcessors(s.threads)) {
    st_.Drawing.Painter.SetOrdered(!s.parallelPainter);
    window_ = &rt_.ShowSaverWindow({});
    app::InitSaverWindow(*window_);
    st_.W.S.ParticleMax = static_cast<std::int16_t>(s.count - 1);
    st_.W.S.TailMax = s.tailMax < 0 ? 0 : s.tailMax;
    st_.W.S.TailTrail = s.tailMax < 0 ? sim::False : sim::True;
    st_.W.S.Bounce = sim::True;
    // The warm-up runs without merging, so that the timed frames start from the full count.
    st_.W.S.Collisions = sim::False;
    st_.W.S.CollisionPhases = 0;
    st_.W.S.GravityPhases = 2;
    st_.Running = sim::True;
    st_.Timings = &timings_;
    rt_.Randomize(1.0f);
    sim::CreatePopulation(st_.W);
    sim::Spawn(st_.W, window_->ScaleWidth(), window_->ScaleHeight(), rt_);
    for (int k = 0; k < 60; ++k) Frame();
    st_.W.S.Collisions = s.collisions ? sim::True : sim::False;
    start_ = st_.W;
    startCam_ = st_.Cam;
  }

  Run(const Run&) = delete;
  Run& operator=(const Run&) = delete;

  void Frame() { app::Frame(st_, workers_, rt_, *window_); }

  // The drawing stage alone, as the frame loop runs it, on the state as it is.
  void Draw() {
    render::DrawFrame(*window_, rt_.Screen(), st_.W, st_.Cam.CenterX, st_.Cam.CenterY,
                      st_.Drawing, &workers_);
  }

  // Back to the state after the warm-up (the copy reuses the population's memory).
  void Restore() {
    st_.W = start_;
    st_.Cam = startCam_;
  }

  // Live particles now, and the mean milliseconds of each stage over the frames run.
  void Report(benchmark::State& state) const {
    state.counters["live"] = st_.W.S.ParticleMax + 1;
    const double frames = static_cast<double>(state.iterations());
    auto ms = [frames](std::chrono::nanoseconds t) {
      return std::chrono::duration<double, std::milli>(t).count() / frames;
    };
    state.counters["gravity_ms"] = ms(timings_.Gravity);
    state.counters["motion_ms"] = ms(timings_.Motion);
    state.counters["merge_ms"] = ms(timings_.Merging);
    state.counters["draw_ms"] = ms(timings_.Drawing);
  }

  void ResetTimings() { timings_ = {}; }

 private:
  static platform::HeadlessServices::Options Options(const FrameSetup& s) {
    platform::HeadlessServices::Options o;
    o.Width = s.screenHeight * 16 / 9;
    o.Height = s.screenHeight;
    return o;
  }

  platform::HeadlessServices rt_;
  core::ThreadPool workers_;
  render::Canvas* window_ = nullptr;
  app::RunState st_;
  app::FrameTimings timings_;
  sim::World start_;
  sim::CameraValues startCam_;
};

// Arguments: particles, TailMax (-1: trails off), collisions.
void BM_Frame(benchmark::State& state) {
  Run run(SetupOf(state));
  run.ResetTimings();
  for (auto _ : state) {
    state.PauseTiming();
    run.Restore();
    state.ResumeTiming();
    run.Frame();
  }
  run.Report(state);
  state.counters["frames/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// As the saver runs: each frame followed by a real 10 ms sleep, as the paced wait gives. The
// processor time per frame (the restore of the state included, a copy) stays that of the
// computing and drawing when the gravity workers sleep through the wait; spinning workers
// would add up to 10 ms each.
void BM_PacedFrame(benchmark::State& state) {
  Run run(SetupOf(state));
  run.ResetTimings();
  const std::clock_t cpuStart = std::clock();
  for (auto _ : state) {
    run.Restore();
    run.Frame();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  const double cpuSeconds = static_cast<double>(std::clock() - cpuStart) / CLOCKS_PER_SEC;
  run.Report(state);
  state.counters["cpu_ms_per_frame"] = 1000 * cpuSeconds / static_cast<double>(state.iterations());
}

// The drawing alone, repeated on the warmed-up state (drawing changes nothing the next frame
// reads): the clear and the dots, in order or on the painter's threads.
void BM_Draw(benchmark::State& state) {
  Run run(SetupOf(state));
  for (auto _ : state) run.Draw();
  state.counters["frames/s"] = benchmark::Counter(
      static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// Collisions on, merging joins the cost (the merges of one frame from the warmed-up state).
// The fastest of the repetitions (with --benchmark_repetitions): on a machine that other work
// shares, the figure least disturbed by it.
double Fastest(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }

const std::vector<std::string> Names = {"n", "tail", "collisions", "painter", "threads", "height"};

BENCHMARK(BM_Frame)
    ->ArgNames(Names)
    ->ArgsProduct({{100, 1000}, {19}, {0, 1}, {1}, {0}, {1080}})
    ->Args({5000, 19, 1, 1, 0, 1080})  // without collisions among the drawing's cases below
    ->UseRealTime()->MeasureProcessCPUTime()
    ->ComputeStatistics("min", Fastest)
    ->Unit(benchmark::kMillisecond);
// The targets: 1000 particles with trails of 50 points (without collisions among the drawing's
// cases below), 10000 with trails off.
BENCHMARK(BM_Frame)
    ->ArgNames(Names)
    ->Args({1000, 49, 1, 1, 0, 1080})
    ->Args({10000, -1, 0, 1, 0, 1080})->Args({10000, -1, 1, 1, 0, 1080})
    ->UseRealTime()->MeasureProcessCPUTime()
    ->ComputeStatistics("min", Fastest)
    ->Unit(benchmark::kMillisecond);
// Painter 0 against 1 at the first of them.
BENCHMARK(BM_PacedFrame)
    ->ArgNames(Names)
    ->Args({1000, 49, 1, 1, 0, 1080})->Args({10000, -1, 1, 1, 0, 1080})
    ->Args({1000, 49, 1, 0, 0, 1080})
    ->UseRealTime()->MeasureProcessCPUTime()
    ->ComputeStatistics("min", Fastest)
    ->Unit(benchmark::kMillisecond);

// The drawing's cases, each with the renderer in order (painter 0) and the parallel painter
// (painter 1) next to each other: trails of 50 points behind 1000 particles, of 20 behind 5000
// and 10000, a 4K screen, and one and two threads.
void DrawingCases(benchmark::internal::Benchmark* b) {
  b->ArgNames(Names);
  for (int painter : {0, 1}) {
    b->Args({1000, 49, 0, painter, 0, 1080});
    b->Args({5000, 19, 0, painter, 0, 1080});
    b->Args({10000, 19, 0, painter, 0, 1080});
    b->Args({1000, 49, 0, painter, 0, 2160});
    b->Args({1000, 49, 0, painter, 1, 1080});
    b->Args({1000, 49, 0, painter, 2, 1080});
  }
}
BENCHMARK(BM_Frame)
    ->Apply(DrawingCases)
    ->UseRealTime()->MeasureProcessCPUTime()
    ->ComputeStatistics("min", Fastest)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Draw)
    ->Apply(DrawingCases)
    ->UseRealTime()->MeasureProcessCPUTime()
    ->ComputeStatistics("min", Fastest)
    ->Unit(benchmark::kMillisecond);

}  // namespace
