#pragma once
// The run cycle of the saver: one frame as a function, the frame loop around it, and the
// end-of-run fade. The live saver and the offscreen renderer run exactly this code.

#include <chrono>
#include <cstdint>
#include <functional>

#include "core/thread_pool.h"
#include "render/canvas.h"
#include "platform/services.h"
#include "render/draw_frame.h"
#include "render/fps_overlay.h"
#include "settings/settings.h"
#include "sim/gravity.h"
#include "sim/merge.h"
#include "sim/particle.h"

namespace app {

/// Time spent in each stage of the frames run so far (for the offscreen renderer's --stats).
struct FrameTimings {
  std::chrono::nanoseconds Gravity{0};
  std::chrono::nanoseconds Motion{0};
  std::chrono::nanoseconds Merging{0};
  std::chrono::nanoseconds Drawing{0};
};

/// The run's state, which Main owns for the life of the process and passes down.
struct RunState {
  sim::World W;                      ///< settings, population, phase counters
  settings::Settings Loaded;         ///< the run's settings as loaded, with the options applied
  bool ShowFps = false;              ///< --fps was given: every frame shows the frame rate
  render::FrameRateMeter Fps;        ///< what that box shows; kept across restarts
  std::int16_t Running = 0;          ///< the frame loop goes on while this equals True
  std::int16_t FadeLevel = 0;        ///< 0 in a run, up to 500 while brightening
  sim::CameraValues Cam;             ///< this frame's camera values
  FrameTimings* Timings = nullptr;   ///< filled when set
  render::FrameDrawing Drawing;      ///< the drawing's room, kept from frame to frame
  sim::Gravity Gravity;              ///< gravity's columns, kept from frame to frame
  sim::Merging Merging;              ///< the merging pass's grid, kept from frame to frame
};

/// What a pass of the frame loop leads to.
enum class FrameResult { Continue, FadeOut };

/// The grey of the end-of-run fade for a FadeLevel: RGB(g, g, g), g = FadeLevel x 0.512.
render::Colour FadeColour(std::int16_t fadeLevel);

/// One pass of the frame loop, its gravity and drawing on the threads of workers. Takes the
/// exit path (and does not return) when Running is not True; returns FadeOut from the frame
/// whose FadeLevel reached 500.
FrameResult Frame(RunState& st, core::ThreadPool& workers, platform::Services& rt, render::Canvas& window);

/// Called after every pass of the frame loop (also the one that leaves for the fade-out).
using FrameObserver = std::function<void(RunState&, render::Canvas&)>;

/// A run: Running set True, frames until the run ends, then the fade-out; returns with
/// FadeLevel 0, ready for the restart.
void RunCycle(RunState& st, core::ThreadPool& workers, platform::Services& rt, render::Canvas& window,
              const FrameObserver& afterFrame);

}  // namespace app
