// --fps changes nothing but the box: whole runs of the real program on the headless backend,
// with and without it, frame for frame, compared outside the box pixel for pixel and in the
// simulation's state bit for bit.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/main.h"
#include "app_fixture.h"
#include "render/fps_overlay.h"
#include "../support/fnv_hash.h"

namespace {

using apptest::RunMain;
using apptest::TempFolder;
using testsupport::Hash;

// What one frame looked like: the state the simulation left, the pixels outside the box and
// those inside it.
struct FrameRecord {
  std::uint64_t State;
  std::uint64_t Outside;
  std::uint64_t Inside;
};

std::uint64_t StateHash(const app::RunState& st, const render::Canvas& window) {
  Hash h;
  const sim::World& w = st.W;
  h.Add(w.S.ParticleMax);
  h.Add(st.FadeLevel);
  h.Add(w.TotalMass);
  for (int i = 0; i <= w.S.ParticleMax; ++i) {
    const sim::Particle& p = w.Particles[static_cast<std::size_t>(i)];
    for (float f : {p.X, p.Y, p.AX, p.AY, p.VX, p.VY, p.Mass}) h.Add(f);
    for (std::int16_t v : {p.Red, p.Green, p.Blue, p.GravityPhase, p.CollisionPhase}) h.Add(v);
    for (const sim::TrailPoint& t : p.Trail) {
      h.Add(t.X);
      h.Add(t.Y);
    }
  }
  const sim::CameraValues& c = st.Cam;
  for (float f : {c.CenterX, c.CenterY, c.MinX, c.MaxX, c.MinY, c.MaxY}) h.Add(f);
  // The window's state that the next frame reads.
  for (float f : {window.ScaleLeft(), window.ScaleTop(), window.ScaleWidth(), window.ScaleHeight()}) h.Add(f);
  h.Add(static_cast<std::uint64_t>(window.DrawWidth()), 4);
  h.Add(static_cast<std::uint64_t>(window.ScaleMode()), 4);
  h.Add(window.BackColor(), 4);
  h.Add(window.MergePen() ? 1 : 0, 1);
  return h.Value();
}

struct RunCase {
  const char* name;
  std::vector<std::string> options;
  int frames;
};

void PrintTo(const RunCase& c, std::ostream* os) { *os << c.name; }

constexpr int Width = 240;
constexpr int Height = 180;

// Runs the program for the case's frames and records each of them.
std::vector<FrameRecord> Record(const RunCase& rc, bool fps, const render::Rect& box,
                                int& runs, int& boxesDrawn) {
  TempFolder dir;
  platform::HeadlessServices::Options o;
  o.Width = Width;
  o.Height = Height;
  o.Seed = 5;
  o.AppPath = dir.Path();
  platform::HeadlessServices rt(o);
  app::MainOptions mo;
  mo.Arguments = rc.options;
  if (fps) mo.Arguments.push_back("--fps");
  std::vector<FrameRecord> frames;
  runs = 0;
  boxesDrawn = 0;
  mo.AfterSpawn = [&](app::RunState&) { ++runs; };
  mo.AfterFrame = [&](app::RunState& st, render::Canvas& window) {
    Hash outside, inside;
    for (int y = 0; y < Height; ++y) {
      for (int x = 0; x < Width; ++x) {
        const bool in = x >= box.X && x < box.X + box.W && y >= box.Y && y < box.Y + box.H;
        (in ? inside : outside).Add(window.Pixel(x, y), 4);
      }
    }
    if (fps && st.FadeLevel < 500) {
      // The box the frame drew is the one compared: the figures never outgrow it here.
      const render::Rect drawn = render::FpsBox(Width, Height, render::FpsText(st.Fps));
      EXPECT_TRUE(drawn.X == box.X && drawn.Y == box.Y && drawn.W == box.W && drawn.H == box.H);
      if (window.Pixel(box.X, box.Y) == render::FpsBoxColour) ++boxesDrawn;
    }
    frames.push_back({StateHash(st, window), outside.Value(), inside.Value()});
    if (static_cast<int>(frames.size()) >= rc.frames) rt.End(0);
  };
  EXPECT_EQ(RunMain(rt, mo), 0);
  return frames;
}

class FrameRateRun : public ::testing::TestWithParam<RunCase> {};

TEST_P(FrameRateRun, DiffersFromARunWithoutOnlyInsideTheBox) {
  const RunCase& rc = GetParam();
  const render::Rect box = render::FpsBox(Width, Height, {"", ""});
  int runsPlain = 0, runsFps = 0, boxesPlain = 0, boxesFps = 0;
  const std::vector<FrameRecord> plain = Record(rc, false, box, runsPlain, boxesPlain);
  const std::vector<FrameRecord> withFps = Record(rc, true, box, runsFps, boxesFps);
  ASSERT_EQ(plain.size(), static_cast<std::size_t>(rc.frames));
  ASSERT_EQ(withFps.size(), plain.size());
  EXPECT_EQ(runsFps, runsPlain);
  int insideDiffers = 0;
  for (std::size_t i = 0; i < plain.size(); ++i) {
    ASSERT_EQ(withFps[i].State, plain[i].State) << "the simulation differs at frame " << i;
    ASSERT_EQ(withFps[i].Outside, plain[i].Outside) << "a pixel outside the box differs at frame " << i;
    insideDiffers += withFps[i].Inside != plain[i].Inside;
  }
  // Every drawn frame shows the box (the frame that leaves for the fade-out draws nothing).
  EXPECT_GE(boxesFps, rc.frames - 1);
  EXPECT_GE(insideDiffers, rc.frames - 1);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, FrameRateRun,
    ::testing::Values(
        RunCase{"WrapTrailsMerging",
                {"--particles", "80", "--tail-length", "20", "--trails", "--collisions", "--wrap",
                 "--collision-phases", "1", "--gravity-phases", "1"},
                300},
        RunCase{"CentreCamera",
                {"--particles", "60", "--tail-length", "10", "--trails", "--collisions",
                 "--center-camera", "--collision-phases", "2", "--gravity-phases", "2"},
                300},
        RunCase{"StretchToFit",
                {"--particles", "60", "--tail-length", "10", "--trails", "--no-collisions",
                 "--stretch-to-fit", "--gravity-phases", "1", "--line-up"},
                300},
        // As many collision phases as particles: the run brightens from its first frame, fades
        // out (the box goes with the picture) and starts again, the box drawn over white.
        RunCase{"BrightenFadeRestart",
                {"--particles", "10", "--tail-length", "5", "--trails", "--collisions", "--bounce",
                 "--collision-phases", "10", "--gravity-phases", "1"},
                650}),
    [](const ::testing::TestParamInfo<RunCase>& info) { return std::string(info.param.name); });

}  // namespace
