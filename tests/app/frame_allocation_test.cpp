// A running saver allocates nothing per frame: once a run has started, a whole pass of the
// frame loop (gravity, motion, merging, the camera, drawing, the wait and the event pumps) and
// the backend's taking of the changed rectangles reuse what the first frames sized. The test
// program's global operator new counts them (tests/support/allocation_counter).

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>

#include "app/run_cycle.h"
#include "core/thread_pool.h"
#include "platform/headless/headless_services.h"
#include "app/saver_form.h"
#include "sim/numeric.h"
#include "sim/spawn.h"
#include "tests/support/allocation_counter.h"

namespace app {
namespace {

using sim::False;
using sim::True;

struct FrameCase {
  const char* Name;
  std::int16_t TailMax;
  std::int16_t TailTrail;
  std::int16_t Wrap;
  std::int16_t Bounce;
  std::int16_t Collisions;
  std::int16_t Centre;
  std::int16_t Stretch;
  std::int16_t CollisionPhases;  // at least the count: the run brightens from the start
};

void PrintTo(const FrameCase& c, std::ostream* os) { *os << c.Name; }

class NoAllocationPerFrame : public ::testing::TestWithParam<FrameCase> {};

TEST_P(NoAllocationPerFrame, OnceTheRunHasStarted) {
  const FrameCase& c = GetParam();
  platform::HeadlessServices::Options options;
  options.Width = 640;
  options.Height = 480;
  platform::HeadlessServices rt(options);
  render::Canvas& window = rt.ShowSaverWindow({});
  app::InitSaverWindow(window);

  RunState st;
  st.W.S.ParticleMax = 599;
  st.W.S.TailMax = c.TailMax;
  st.W.S.TailTrail = c.TailTrail;
  st.W.S.WrapScreen = c.Wrap;
  st.W.S.Bounce = c.Bounce;
  st.W.S.Collisions = c.Collisions;
  st.W.S.CenterCamera = c.Centre;
  st.W.S.StretchToFit = c.Stretch;
  st.W.S.CollisionPhases = c.CollisionPhases;
  st.W.S.GravityPhases = 2;
  st.Running = True;
  rt.Randomize(7.0f);
  sim::CreatePopulation(st.W);
  sim::Spawn(st.W, window.ScaleWidth(), window.ScaleHeight(), rt);
  core::ThreadPool workers(core::ThreadsForProcessors(0));
  // The first frames size what the later ones keep: the gravity columns and workers, the
  // merging grid, the damage lists.
  for (int k = 0; k < 5; ++k) {
    ASSERT_EQ(Frame(st, workers, rt, window), FrameResult::Continue);
    window.TakeDamage();
  }
  const std::int16_t liveBefore = st.W.S.ParticleMax;

  EXPECT_EQ(testsupport::AllocationsOf([&] {
              for (int k = 0; k < 40; ++k) {
                Frame(st, workers, rt, window);
                window.TakeDamage();
              }
            }),
            0);
  if (c.Collisions != False && c.CollisionPhases == 0) {
    EXPECT_LT(st.W.S.ParticleMax, liveBefore) << "no merge happened: the case tests less than it says";
  }
  if (c.CollisionPhases > 0) {
    EXPECT_GT(st.FadeLevel, 0) << "the run did not brighten";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Modes, NoAllocationPerFrame,
    ::testing::Values(
        FrameCase{"TrailsBounce", 19, True, False, True, False, False, False, 0},
        FrameCase{"NoTrailsWrap", 19, False, True, False, False, False, False, 0},
        FrameCase{"MergingCentreCamera", 9, True, False, False, True, True, False, 0},
        FrameCase{"MergingStretchToFit", 9, True, False, False, True, False, True, 0},
        FrameCase{"Brightening", 4, True, False, True, True, False, False, 600}),
    [](const ::testing::TestParamInfo<FrameCase>& info) { return std::string(info.param.Name); });

// The counter sees allocations at all (else the test above would pass for nothing).
TEST(NoAllocationPerFrameCounter, Counts) {
  EXPECT_GT(testsupport::AllocationsOf([] {
              sim::World w;
              sim::CreatePopulation(w);
              std::string grown(100, 'x');
            }),
            0);
}

}  // namespace
}  // namespace app
