// Real runs on the headless backend with the canvas's partial clears and the parallel painter:
// after every frame the image is the one a full clear and sequential redraw of the same state
// gives, and what a backend shows from the damage it takes at every event pump is the canvas's
// image.

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "../app/app_fixture.h"
#include "render/draw_frame.h"
#include "render/fps_overlay.h"

namespace {

using apptest::RunMain;
using apptest::TempFolder;
using render::Canvas;
using render::Colour;

// Shows the canvas the way the X11 backend does: at every event pump, the damaged rectangles
// are copied over the image shown before.
class PresentingServices : public platform::HeadlessServices {
 public:
  using HeadlessServices::HeadlessServices;
  void DoEvents() override {
    Present();
    HeadlessServices::DoEvents();
  }
  void WaitEvents(float maxSeconds) override {
    Present();
    HeadlessServices::WaitEvents(maxSeconds);
  }
  int Presents = 0;
  int Mismatches = 0;
  int FirstMismatch = -1;

 private:
  void Present() {
    Canvas* c = Window();
    if (c == nullptr) return;
    const std::vector<Colour>& pixels = c->Pixels();
    if (shown_.size() != pixels.size()) shown_.assign(pixels.size(), 0xDEADBEEF);
    for (const render::Rect& r : c->TakeDamage()) {
      for (int y = r.Y; y < r.Y + r.H; ++y) {
        const std::size_t at = static_cast<std::size_t>(y) * c->PixelWidth() + r.X;
        std::copy(pixels.begin() + at, pixels.begin() + at + r.W, shown_.begin() + at);
      }
    }
    if (shown_ != pixels) {
      if (FirstMismatch < 0) FirstMismatch = Presents;
      ++Mismatches;
    }
    ++Presents;
  }
  std::vector<Colour> shown_;
};

// The frame as a canvas that clears everything draws it: a canvas that was never cleared, in
// the window's background, scale and pen, and the same state drawn on it.
std::vector<Colour> FullRedraw(const Canvas& window, platform::Services& rt,
                               const app::RunState& st) {
  Canvas c(window.PixelWidth(), window.PixelHeight());
  c.SetBackColor(window.BackColor());
  if (window.ScaleMode() != 3) {
    c.SetScaleLeft(window.ScaleLeft());
    c.SetScaleTop(window.ScaleTop());
    c.SetScaleWidth(window.ScaleWidth());
    c.SetScaleHeight(window.ScaleHeight());
  }
  c.SetMergePen(window.MergePen());
  // The frame that reaches FadeLevel 500 leaves for the fade-out without drawing.
  if (st.FadeLevel < 500) {
    render::DrawFrame(c, rt.Screen(), st.W, st.Cam.CenterX, st.Cam.CenterY);
    if (st.ShowFps) render::DrawFpsOverlay(c, st.Fps);
  }
  return c.Pixels();
}

struct RunCase {
  const char* name;
  std::int16_t wrap, bounce, center, stretch, tailTrail, collisions;
  bool allPhases;  // as many collision phases as particles: the run ends from its first frame
  int frames;
  bool fps = false;  // with --fps: the frame-rate box over every frame
};

void PrintTo(const RunCase& c, std::ostream* os) { *os << c.name; }

class DamageRun : public ::testing::TestWithParam<RunCase> {};

TEST_P(DamageRun, EveryFrameEqualsAFullRedrawAndEveryPumpShowsIt) {
  const RunCase& rc = GetParam();
  for (unsigned seed = 1; seed <= 3; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 gen(seed * 7919u + static_cast<unsigned>(rc.frames));
    auto uniform = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(gen); };
    TempFolder dir;
    settings::Settings s;
    s.ParticleMax = static_cast<std::int16_t>(uniform(10, 60));
    s.TailMax = static_cast<std::int16_t>(uniform(0, 12));
    s.WrapScreen = rc.wrap;
    s.Bounce = rc.bounce;
    s.CenterCamera = rc.center;
    s.StretchToFit = rc.stretch;
    s.TailTrail = rc.tailTrail;
    s.Collisions = rc.collisions;
    s.CollisionPhases = rc.allPhases ? static_cast<std::int16_t>(s.ParticleMax + 1)
                                     : static_cast<std::int16_t>(uniform(1, 3));
    s.GravityPhases = static_cast<std::int16_t>(uniform(1, 3));
    s.LineUp = static_cast<std::int16_t>(uniform(0, 1));
    apptest::WriteSettings(dir.SettingsFile(), s);

    platform::HeadlessServices::Options o;
    // Sizes that are not whole tiles.
    o.Width = 250 + uniform(0, 20);
    o.Height = 180 + uniform(0, 20);
    o.Seed = seed;
    o.AppPath = dir.Path();
    PresentingServices rt(o);

    app::MainOptions mo;
    if (rc.fps) mo.Arguments = {"--fps"};
    long long seen = 0;
    int mismatches = 0;
    int firstMismatch = -1;
    int runs = 0;
    bool brightened = false;
    mo.AfterSpawn = [&](app::RunState& st) {
      // The run paints on the frame's worker pool however few its dots, so that every frame
      // below compares the parallel painter with the sequential redraw.
      st.Drawing.Painter.SetParallelMinimum(0);
      ++runs;
    };
    bool counted = false;
    mo.AfterFrame = [&](app::RunState& st, Canvas& window) {
      brightened = brightened || st.FadeLevel > 0;
      counted = counted || st.Fps.Started;
      if (window.Pixels() != FullRedraw(window, rt, st)) {
        if (firstMismatch < 0) firstMismatch = static_cast<int>(seen);
        ++mismatches;
      }
      if (++seen >= rc.frames) rt.End(0);
    };
    ASSERT_EQ(RunMain(rt, mo), 0);
    EXPECT_EQ(counted, rc.fps) << "the frame-rate box is drawn exactly when asked for";
    EXPECT_EQ(mismatches, 0) << "first at frame " << firstMismatch;
    EXPECT_EQ(rt.Mismatches, 0) << "of " << rt.Presents << " presentations, first "
                                << rt.FirstMismatch;
    EXPECT_GT(rt.Presents, rc.frames);
    if (rc.allPhases) {
      EXPECT_TRUE(brightened);
      EXPECT_GE(runs, 2) << "the run ends, fades out and starts again";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Modes, DamageRun,
    ::testing::Values(
        RunCase{"WrapTrails", -1, 0, 0, 0, -1, 0, false, 300},
        RunCase{"BounceNoTrails", 0, -1, 0, 0, 0, 0, false, 300},
        RunCase{"FreeEdgesTrailsMerging", 0, 0, 0, 0, -1, -1, false, 300},
        RunCase{"CentreCameraTrails", 0, 0, -1, 0, -1, -1, false, 300},
        RunCase{"CentreCameraWithBounce", 0, -1, -1, 0, 0, -1, false, 200},
        RunCase{"StretchToFitTrails", 0, 0, 0, -1, -1, -1, false, 300},
        RunCase{"StretchAndCentre", 0, 0, -1, -1, -1, 0, false, 200},
        RunCase{"TrailsNeverShifted", -1, 0, 0, 0, 1, 0, false, 200},
        RunCase{"BrightenFadeRestartWrap", -1, 0, 0, 0, -1, -1, true, 700},
        RunCase{"BrightenFadeRestartStretch", 0, 0, 0, -1, 0, -1, true, 650},
        RunCase{"FrameRateOverWrapTrails", -1, 0, 0, 0, -1, 0, false, 300, true},
        RunCase{"FrameRateOverCentreCamera", 0, 0, -1, 0, -1, -1, false, 300, true},
        RunCase{"FrameRateBrightenFadeRestartStretch", 0, 0, 0, -1, -1, -1, true, 650, true}),
    [](const ::testing::TestParamInfo<RunCase>& info) { return std::string(info.param.name); });

}  // namespace
