#include "app/run_cycle.h"

#include "render/camera.h"
#include "render/draw_frame.h"
#include "render/fps_overlay.h"
#include "app/frame_wait.h"
#include "sim/gravity.h"
#include "sim/merge.h"
#include "sim/motion.h"
#include "sim/numeric.h"

namespace app {
namespace {

// Adds the time of one stage to its total when timings are wanted.
class StageTimer {
 public:
  explicit StageTimer(FrameTimings* t, std::chrono::nanoseconds FrameTimings::*stage)
      : timings_(t), stage_(stage) {
    if (timings_) start_ = std::chrono::steady_clock::now();
  }
  ~StageTimer() {
    if (timings_) timings_->*stage_ += std::chrono::steady_clock::now() - start_;
  }
  StageTimer(const StageTimer&) = delete;
  StageTimer& operator=(const StageTimer&) = delete;

 private:
  FrameTimings* timings_;
  std::chrono::nanoseconds FrameTimings::*stage_;
  std::chrono::steady_clock::time_point start_;
};

void WaitSeconds(platform::Services& rt, float seconds) {
  // Wait may overwrite its argument, so every call gets a temporary of its own.
  float temporary = seconds;
  Wait(rt, temporary);
}

}  // namespace

render::Colour FadeColour(std::int16_t fadeLevel) {
  const double greyFactor = 256.0 / 500.0;
  // FadeLevel stays within 0..500, so g stays within 0..256 and RGB limits it to 255.
  const int g = static_cast<int>(sim::RoundHalfEven(fadeLevel * greyFactor));
  return render::RGB(g, g, g);
}

FrameResult Frame(RunState& st, core::ThreadPool& workers, platform::Services& rt, render::Canvas& window) {
  sim::World& w = st.W;
  const core::ThreadUse threadUse = rt.FrameThreadUse();
  st.Gravity.SetThreadUse(threadUse);
  st.Drawing.Painter.SetThreadUse(threadUse);
  if (st.Running != sim::True) {
    rt.UnloadSaverWindow();
    rt.SetMousePointer(platform::MousePointer::Default);
    platform::EndProgram(rt, 0);
  }
  {
    StageTimer t(st.Timings, &FrameTimings::Gravity);
    // A stretched view can in principle grow past 2^31 units; the size then saturates
    // instead of overflowing (it only scales the wrap offsets, which cancel anyway).
    const std::int32_t width = sim::CLngSat(window.ScaleWidth());
    const std::int32_t height = sim::CLngSat(window.ScaleHeight());
    if (!st.Gravity.TakeAhead(w, width, height)) st.Gravity.Compute(w, workers, width, height);
  }
  {
    StageTimer t(st.Timings, &FrameTimings::Motion);
    render::CameraReset(w, st.Cam);
    sim::MoveParticles(w, window.ScaleWidth(), window.ScaleHeight(), st.Cam);
  }
  if (w.S.Collisions != 0) {
    {
      StageTimer t(st.Timings, &FrameTimings::Merging);
      st.Merging.MergeCollisions(w, [&window] { window.SetDrawWidth(2); }, rt);
    }
    // Compared in int arithmetic: for CollisionPhases -32768 the 16-bit subtraction would
    // overflow; the wider result (-32769) makes the end condition false, as for every other
    // non-positive phase count.
    if (static_cast<int>(w.S.ParticleMax) <= static_cast<int>(w.S.CollisionPhases) - 1) {
      st.FadeLevel = static_cast<std::int16_t>(st.FadeLevel + 1);
      window.SetBackColor(FadeColour(st.FadeLevel));
      if (st.FadeLevel >= 500) return FrameResult::FadeOut;
    }
  }
  {
    StageTimer t(st.Timings, &FrameTimings::Drawing);
    if (w.S.StretchToFit == sim::True) render::StretchToFitViewport(window, st.Cam);
    render::DrawFrame(window, rt.Screen(), w, st.Cam.CenterX, st.Cam.CenterY, st.Drawing,
                      &workers);
    if (st.ShowFps) {
      // Counted on Timer, the clock that paces the frames: on the offscreen renderer's
      // virtual clock that makes it frames per virtual second, the same in every run. The box
      // is drawn over the finished frame and reads nothing that the simulation writes.
      render::CountFrame(st.Fps, rt.Timer(), rt.ProcessorSeconds());
      render::DrawFpsOverlay(window, st.Fps);
    }
  }
  // The next frame's gravity reads what this frame leaves: the workers compute it while this
  // thread waits, so that the frame takes only the rest. The next frame takes it only if
  // nothing it came from changed meanwhile, and computes it itself otherwise.
  st.Gravity.StartAhead(w, workers, sim::CLngSat(window.ScaleWidth()), sim::CLngSat(window.ScaleHeight()));
  {
    // Done with before this frame ends, however it ends (a host may end the program from
    // the wait): nothing may run on the workers after the frame, or outlive what they read.
    struct AheadDone {
      sim::Gravity& g;
      ~AheadDone() { g.FinishAhead(); }
    } aheadDone{st.Gravity};
    WaitSeconds(rt, 0.01f);
    rt.DoEvents();
  }
  return FrameResult::Continue;
}

void RunCycle(RunState& st, core::ThreadPool& workers, platform::Services& rt, render::Canvas& window,
              const FrameObserver& afterFrame) {
  st.Running = sim::True;
  for (;;) {
    const FrameResult result = Frame(st, workers, rt, window);
    if (afterFrame) afterFrame(st, window);
    if (result == FrameResult::FadeOut) break;
  }
  // The fade-out: 100 steps from 500 down by 5; no colour is set for 0, so the background
  // stays at grey 3 into the next run.
  while (st.FadeLevel > 0) {
    window.SetBackColor(FadeColour(st.FadeLevel));
    rt.DoEvents();
    WaitSeconds(rt, 0.01f);
    st.FadeLevel = static_cast<std::int16_t>(st.FadeLevel - 5);
  }
  st.FadeLevel = 0;
}

}  // namespace app
