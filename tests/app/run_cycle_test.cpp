#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "app/run_cycle.h"
#include "app/saver_form.h"
#include "app_fixture.h"
#include "core/thread_pool.h"
#include "sim/numeric.h"
#include "sim/spawn.h"

namespace {

using apptest::RunMain;
using apptest::TempFolder;
using platform::HeadlessServices;

TEST(FadeColour, GreyLevelsOfTheBrightening) {
  struct Case {
    int level, grey;
  } cases[] = {{0, 0}, {1, 1}, {2, 1}, {3, 2}, {5, 3}, {250, 128}, {498, 255}, {499, 255}, {500, 255}};
  for (const Case& c : cases) {
    EXPECT_EQ(app::FadeColour(static_cast<std::int16_t>(c.level)), render::RGB(c.grey, c.grey, c.grey))
        << "FadeLevel " << c.level;
  }
}

// Records what the run cycle shows: the background at every event pump and the state after
// every frame.
class RecordingServices : public HeadlessServices {
 public:
  using HeadlessServices::HeadlessServices;
  void DoEvents() override {
    // Waits pump many times; only a change of the background is worth keeping.
    if (Window() && (backgrounds.empty() || backgrounds.back() != Window()->BackColor()))
      backgrounds.push_back(Window()->BackColor());
    HeadlessServices::DoEvents();
  }
  std::vector<render::Colour> backgrounds;
};

struct RunRecord {
  std::vector<int> fadeLevels;          // FadeLevel after each frame
  std::vector<int> runStarts;           // frame count at each spawn
  std::vector<std::vector<int>> collisionPhases;
  std::vector<render::Colour> spawnBackgrounds;
  std::vector<int> spawnedCounts;
};

RunRecord RunFrames(RecordingServices& rt, long long frames,
              const std::function<void(app::RunState&, int run)>& onSpawn = {}) {
  RunRecord r;
  app::MainOptions mo;
  long long seen = 0;
  mo.AfterSpawn = [&](app::RunState& st) {
    r.runStarts.push_back(static_cast<int>(seen));
    std::vector<int> phases;
    for (int i = 0; i <= st.W.S.ParticleMax; ++i) phases.push_back(st.W.Particles[i].CollisionPhase);
    r.collisionPhases.push_back(phases);
    r.spawnBackgrounds.push_back(rt.Window()->BackColor());
    r.spawnedCounts.push_back(st.W.S.ParticleMax + 1);
    if (onSpawn) onSpawn(st, static_cast<int>(r.runStarts.size()));
  };
  mo.AfterFrame = [&](app::RunState& st, render::Canvas&) {
    r.fadeLevels.push_back(st.FadeLevel);
    if (++seen >= frames) rt.End(0);
  };
  EXPECT_EQ(RunMain(rt, mo), 0);
  return r;
}

struct CycleCase {
  const char* name;
  std::int16_t particleMax, collisions, collisionPhases;
  bool ends;
};

void PrintTo(const CycleCase& c, std::ostream* os) { *os << c.name; }

class RunEnd : public ::testing::TestWithParam<CycleCase> {};

TEST_P(RunEnd, EndsOnlyWhenFewEnoughParticlesAreLeft) {
  const CycleCase& c = GetParam();
  TempFolder dir;
  settings::Settings s;
  s.ParticleMax = c.particleMax;
  s.Collisions = c.collisions;
  s.CollisionPhases = c.collisionPhases;
  apptest::WriteSettings(dir.SettingsFile(), s);
  HeadlessServices::Options o;
  o.AppPath = dir.Path();
  RecordingServices rt(o);
  // Particles spread over a large surface rarely touch within 600 frames; the cases that must
  // not end have Collisions off or no reachable end condition.
  const RunRecord r = RunFrames(rt, 600);
  if (!c.ends) {
    EXPECT_EQ(r.runStarts.size(), 1u);
    for (int f : r.fadeLevels) ASSERT_EQ(f, 0);
    return;
  }
  // The brightening starts in the first frame and the 500th frame leaves for the fade-out;
  // the next run then starts with FadeLevel 0.
  ASSERT_GE(r.runStarts.size(), 2u);
  EXPECT_EQ(r.runStarts[1], 500);
  for (int f = 0; f < 500; ++f) ASSERT_EQ(r.fadeLevels[f], f + 1) << "frame " << f;
  EXPECT_EQ(r.fadeLevels[500], 1);
}

INSTANTIATE_TEST_SUITE_P(
    Settings, RunEnd,
    ::testing::Values(CycleCase{"CollisionsOff", 4, 0, 10, false},
                      CycleCase{"NoPhases", 4, -1, 0, false},
                      CycleCase{"NegativePhases", 4, -1, -7, false},
                      CycleCase{"LowestPhaseCount", 4, -1, -32768, false},
                      CycleCase{"PhasesAtLeastParticles", 4, -1, 5, true},
                      CycleCase{"PhasesAboveParticles", 2, -1, 30, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RunCycle, FadeOutStepsDownToGreyThreeWhichTheNextRunKeeps) {
  TempFolder dir;
  settings::Settings s;
  s.ParticleMax = 1;
  s.Collisions = -1;
  s.CollisionPhases = 2;
  apptest::WriteSettings(dir.SettingsFile(), s);
  HeadlessServices::Options o;
  o.AppPath = dir.Path();
  RecordingServices rt(o);
  const RunRecord r = RunFrames(rt, 501);
  ASSERT_EQ(r.spawnBackgrounds.size(), 2u);
  EXPECT_EQ(r.spawnBackgrounds[0], render::RGB(0, 0, 0));
  EXPECT_EQ(r.spawnBackgrounds[1], render::RGB(3, 3, 3));

  // The fade-out pumps once per step right after setting the colour: 100 steps, 255 (from 256),
  // 253, ..., 5, 3. Find them as the run of pumps that follows the last brightening frame.
  std::vector<render::Colour> expected;
  for (int level = 500; level > 0; level -= 5) expected.push_back(app::FadeColour(static_cast<std::int16_t>(level)));
  ASSERT_EQ(expected.front(), render::RGB(255, 255, 255));
  ASSERT_EQ(expected.back(), render::RGB(3, 3, 3));
  auto it = std::search(rt.backgrounds.begin(), rt.backgrounds.end(), expected.begin(), expected.end());
  EXPECT_NE(it, rt.backgrounds.end());
}

TEST(RunCycle, PhaseCountersAndSettingsCarryAcrossARestart) {
  TempFolder dir;
  settings::Settings s;
  s.ParticleMax = 4;
  s.Collisions = -1;
  s.CollisionPhases = 5;  // at least the particle count: every run ends after 500 frames
  apptest::WriteSettings(dir.SettingsFile(), s);
  HeadlessServices::Options o;
  o.AppPath = dir.Path();
  RecordingServices rt(o);
  const RunRecord r = RunFrames(rt, 501, [&](app::RunState&, int run) {
    if (run == 1) {
      // The file changes while the first run goes on; the restart reads it again.
      settings::Settings next = s;
      next.CollisionPhases = 3;
      apptest::WriteSettings(dir.SettingsFile(), next);
    }
  });
  ASSERT_EQ(r.collisionPhases.size(), 2u);
  EXPECT_EQ(r.collisionPhases[0], (std::vector<int>{1, 2, 3, 4, 5}));
  // The counter stood at 5 after the first run; with 3 phases it exceeds them and starts at 1.
  EXPECT_EQ(r.collisionPhases[1], (std::vector<int>{1, 2, 3, 1, 2}));
}

TEST(RunCycle, PhaseCycleRunsOnAcrossRestarts) {
  TempFolder dir;
  settings::Settings s;
  s.ParticleMax = 4;
  s.Collisions = -1;
  s.CollisionPhases = 3;
  apptest::WriteSettings(dir.SettingsFile(), s);
  HeadlessServices::Options o;
  o.AppPath = dir.Path();
  RecordingServices rt(o);
  const RunRecord r = RunFrames(rt, 501, [&](app::RunState& st, int run) {
    if (run != 1) return;
    // All five at one point: each phase merges into one particle in the first frame, which
    // leaves three, as many as there are phases, so the first run ends after 500 frames.
    for (int i = 0; i <= st.W.S.ParticleMax; ++i) {
      st.W.Particles[i].X = 100;
      st.W.Particles[i].Y = 100;
    }
  });
  ASSERT_EQ(r.collisionPhases.size(), 2u);
  EXPECT_EQ(r.runStarts[1], 500);
  EXPECT_EQ(r.collisionPhases[0], (std::vector<int>{1, 2, 3, 1, 2}));
  EXPECT_EQ(r.collisionPhases[1], (std::vector<int>{3, 1, 2, 3, 1}));
}

TEST(RunCycle, SameSeedGivesTheSameRunBitForBit) {
  auto runOnce = [](std::uint64_t seed) {
    TempFolder dir;
    settings::Settings s;
    s.ParticleMax = 40;
    s.TailMax = 5;
    s.TailTrail = -1;
    s.Collisions = -1;
    s.Bounce = -1;
    s.CollisionPhases = 2;
    s.GravityPhases = 2;
    apptest::WriteSettings(dir.SettingsFile(), s);
    HeadlessServices::Options o;
    o.AppPath = dir.Path();
    o.Seed = seed;
    o.Width = 320;
    o.Height = 240;
    RecordingServices rt(o);
    std::vector<sim::Particle> last;
    std::vector<render::Colour> pixels;
    app::MainOptions mo;
    long long seen = 0;
    mo.AfterFrame = [&](app::RunState& st, render::Canvas& w) {
      if (++seen < 200) return;
      last.assign(st.W.Particles.begin(), st.W.Particles.begin() + (st.W.S.ParticleMax + 1));
      pixels = w.Pixels();
      rt.End(0);
    };
    EXPECT_EQ(RunMain(rt, mo), 0);
    return std::make_pair(last, pixels);
  };
  const auto a = runOnce(7), b = runOnce(7), c = runOnce(8);
  EXPECT_TRUE(a.first == b.first);
  EXPECT_TRUE(a.second == b.second);
  EXPECT_FALSE(a.first == c.first);
}

// Every merge of a frame leaves the window's pen at 2 before the events of its pause are
// handled. Three particles at one point: 0 absorbs 1, then the particle moved into slot 1;
// each pump puts the pen back to 1, so only a merge just before it can show 2.
TEST(RunCycle, EveryMergeSetsThePenToTwoBeforeItsPause) {
  class PenAtEveryPump : public HeadlessServices {
   public:
    using HeadlessServices::HeadlessServices;
    void DoEvents() override {
      if (Window()) {
        pens.push_back(Window()->DrawWidth());
        Window()->SetDrawWidth(1);
      }
      HeadlessServices::DoEvents();
    }
    std::vector<int> pens;
  };
  HeadlessServices::Options o;
  o.Width = 64;
  o.Height = 48;
  PenAtEveryPump rt(o);
  render::Canvas& window = rt.ShowSaverWindow({});
  app::InitSaverWindow(window);
  app::RunState st;
  st.W.S.ParticleMax = 2;
  st.W.S.Collisions = sim::True;
  sim::CreatePopulation(st.W);
  for (sim::Particle& p : st.W.Particles) {
    p.X = 20;
    p.Y = 20;
    p.CollisionPhase = 1;
    p.Trail.assign(1, sim::TrailPoint{});
  }
  st.W.Particles[0].Mass = 1;
  st.W.Particles[1].Mass = 1.5f;   // merged: 2.5, three pumps
  st.W.Particles[2].Mass = 0.25f;  // merged: 2.75, three pumps
  st.Running = sim::True;
  core::ThreadPool workers(1);
  ASSERT_EQ(app::Frame(st, workers, rt, window), app::FrameResult::Continue);
  ASSERT_EQ(st.W.S.ParticleMax, 0);
  ASSERT_GE(rt.pens.size(), 6u);
  EXPECT_EQ(std::vector<int>(rt.pens.begin(), rt.pens.begin() + 6), (std::vector<int>{2, 1, 1, 2, 1, 1}));
}

// The next frame's gravity, computed on the workers during a frame's wait, is taken only when
// nothing it came from changed since: frames on a pool with workers (which compute ahead) and
// on the caller alone (which cannot) end in the same bits, also when the particles, the rules
// or the window change between frames.
TEST(RunCycle, GravityComputedAheadIsTheGravityOfTheFrameThatTakesIt) {
  struct Change {
    const char* Name;
    std::function<void(app::RunState&, render::Canvas&)> Apply;
  } changes[] = {
      {"none", [](app::RunState&, render::Canvas&) {}},
      {"a particle moved by one step",
       [](app::RunState& st, render::Canvas&) {
         sim::Particle& p = st.W.Particles[7];
         p.X = std::nextafter(p.X, 1e9f);
       }},
      {"a mass", [](app::RunState& st, render::Canvas&) { st.W.Particles[0].Mass *= 3; }},
      {"a gravity phase",
       [](app::RunState& st, render::Canvas&) {
         std::int16_t& phase = st.W.Particles[5].GravityPhase;
         phase = phase == 1 ? 2 : 1;
       }},
      {"the population", [](app::RunState& st, render::Canvas&) { --st.W.S.ParticleMax; }},
      {"the wrap", [](app::RunState& st, render::Canvas&) { st.W.S.WrapScreen = sim::True; }},
      {"line-up", [](app::RunState& st, render::Canvas&) { st.W.S.LineUp = sim::True; }},
      {"the window's size, with the wrap",
       [](app::RunState& st, render::Canvas& window) {
         st.W.S.WrapScreen = sim::True;
         window.Resize(window.PixelWidth() + 3, window.PixelHeight());
       }},
  };
  for (const Change& change : changes) {
    SCOPED_TRACE(change.Name);
    auto run = [&](int threads) {
      HeadlessServices::Options o;
      o.Width = 320;
      o.Height = 240;
      o.Seed = 11;
      HeadlessServices rt(o);
      render::Canvas& window = rt.ShowSaverWindow({});
      app::InitSaverWindow(window);
      window.SetScaleMode(3);
      app::RunState st;
      st.W.S.ParticleMax = 449;  // shared among threads
      st.W.S.TailMax = 3;
      st.W.S.Bounce = sim::True;
      st.W.S.GravityPhases = 2;
      sim::CreatePopulation(st.W);
      sim::Spawn(st.W, window.ScaleWidth(), window.ScaleHeight(), rt);
      st.Running = sim::True;
      core::ThreadPool workers(threads);
      std::vector<std::vector<sim::Particle>> frames;
      for (int frame = 0; frame < 12; ++frame) {
        EXPECT_EQ(app::Frame(st, workers, rt, window), app::FrameResult::Continue);
        if (frame % 4 == 1) change.Apply(st, window);
        frames.emplace_back(st.W.Particles.begin(), st.W.Particles.begin() + (st.W.S.ParticleMax + 1));
      }
      return std::make_pair(frames, std::vector<render::Colour>(window.Pixels()));
    };
    const auto alone = run(1);
    const auto shared = run(4);
    ASSERT_EQ(alone.first.size(), shared.first.size());
    for (std::size_t f = 0; f < alone.first.size(); ++f) {
      EXPECT_TRUE(alone.first[f] == shared.first[f]) << "after frame " << f;
    }
    EXPECT_TRUE(alone.second == shared.second);
  }
}

// A backend whose frames are not paced (the offscreen tools) has them take every thread and
// compute nothing ahead, as no wait would hide it; the saver's paced frames do compute ahead,
// from 384 particles. Either way, on one thread or four, the frames end in the same bits: for a
// population whose gravity and dots the saver shares too, and for one whose 7 500 dots only
// unpaced frames share.
TEST(RunCycle, UnpacedFramesComputeNothingAheadAndGiveThePacedBits) {
  auto run = [](std::int16_t particleMax, core::ThreadUse use, int threads, bool& aheadLeft) {
    HeadlessServices::Options o;
    o.Width = 320;
    o.Height = 240;
    o.Seed = 5;
    o.FrameThreads = use;
    HeadlessServices rt(o);
    render::Canvas& window = rt.ShowSaverWindow({});
    app::InitSaverWindow(window);
    window.SetScaleMode(3);
    app::RunState st;
    st.W.S.ParticleMax = particleMax;
    st.W.S.TailMax = 49;
    st.W.S.TailTrail = sim::True;
    st.W.S.WrapScreen = sim::True;
    st.W.S.GravityPhases = 1;  // no collisions: merging would soon leave too few to share
    sim::CreatePopulation(st.W);
    sim::Spawn(st.W, window.ScaleWidth(), window.ScaleHeight(), rt);
    st.Running = sim::True;
    core::ThreadPool workers(threads);
    for (int frame = 0; frame < 8; ++frame) {
      EXPECT_EQ(app::Frame(st, workers, rt, window), app::FrameResult::Continue);
    }
    auto state = std::make_pair(
        std::vector<sim::Particle>(st.W.Particles.begin(), st.W.Particles.begin() + (st.W.S.ParticleMax + 1)),
        std::vector<render::Colour>(window.Pixels()));
    // Taken after the state is kept: taking it writes the next frame's accelerations.
    aheadLeft = st.Gravity.TakeAhead(st.W, sim::CLngSat(window.ScaleWidth()), sim::CLngSat(window.ScaleHeight()));
    return state;
  };
  for (const std::int16_t particleMax : {999, 149}) {
    SCOPED_TRACE(particleMax + 1);
    bool ahead = false;
    const auto reference = run(particleMax, core::ThreadUse::Paced, 1, ahead);
    EXPECT_FALSE(ahead) << "the caller alone cannot compute ahead";
    const auto paced = run(particleMax, core::ThreadUse::Paced, 4, ahead);
    EXPECT_EQ(ahead, particleMax + 1 >= 384) << "the saver's paced frame computed gravity ahead, or not, wrongly";
    EXPECT_TRUE(paced == reference);
    for (int threads : {1, 4}) {
      SCOPED_TRACE(threads);
      const auto fastest = run(particleMax, core::ThreadUse::Fastest, threads, ahead);
      EXPECT_FALSE(ahead) << "an unpaced frame computed gravity ahead";
      EXPECT_TRUE(fastest.first == reference.first);
      EXPECT_TRUE(fastest.second == reference.second);
    }
  }
}

}  // namespace
