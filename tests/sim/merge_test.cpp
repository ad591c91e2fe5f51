/*
 * Checks how one call of MergeCollisions joins overlapping particles of the same collision phase.
 * A test builds a World, switches collisions on, runs the pass with a merge observer and a
 * counting event pump, then inspects the world. The live particles are slots 0 to ParticleMax, so
 * a merge shows as a lower ParticleMax while the vector keeps its size. The lower slot absorbs the
 * higher one, the last live record fills the gap, the observer is told, and then the pump runs.
 * Fixed cases pin exact bits, and a random crowd checks conservation within rounding bounds.
 */
#include "sim/merge.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <ostream>
#include <string>
#include <vector>

#include "sim/numeric.h"
#include "sim_test_support.h"

namespace sim {
namespace {

using test::CountingPump;
using test::MakeWorld;
using test::P;

// A particle's radius follows from its mass as the area of a disc, so a mass of pi gives radius 1
// and distances in the tests can be read in radii.
constexpr float kUnit = 3.1415927f;  // radius 1

class Merge : public ::testing::Test {
 protected:
  // Counts add up over several calls within one test, because merges and pump belong to the
  // fixture and are not reset here. The world is changed in place, so a test that needs the old
  // state must copy it first.
  void Run(World& w) {
    w.S.Collisions = True;
    Merging().MergeCollisions(w, [this] { ++merges; }, pump);
  }
  int merges = 0;  // reported to the observer
  // A test that wants to look at the world during the pause sets the probe before calling Run.
  CountingPump pump;
};

// ---- cases where nothing may change -----------------------------------------------------

struct NoMergeCase {
  std::string name;
  std::int16_t collisions;
  std::int16_t particleMax;
  // MakeWorld gives the first particle phase 1, so 1 here means the same phase and any other value
  // a different one.
  std::int16_t phaseOfSecond;
};

// Names the case in test output instead of dumping its bytes.
void PrintTo(const NoMergeCase& c, std::ostream* os) { *os << c.name; }

class NoMerge : public ::testing::TestWithParam<NoMergeCase> {};

// The world is copied after the settings are written, so the comparison covers settings and
// particles alike. Neither the observer nor the pump may be called when nothing merges.
TEST_P(NoMerge, LeavesEverythingAsItWas) {
  const NoMergeCase& c = GetParam();
  // Two particles at one point: they would merge if the pass looked at them.
  World w = MakeWorld({{0, 0, 1, 0, 2}, {0, 0, -1, 0, 2, c.phaseOfSecond}});
  w.S.Collisions = c.collisions;
  // This overrides the limit set by MakeWorld while both records stay in the vector. With -1 or 0
  // the pass must go by ParticleMax, since going by the vector's size would find the coincident
  // pair.
  w.S.ParticleMax = c.particleMax;
  const World before = w;
  int merges = 0;
  CountingPump pump;
  Merging().MergeCollisions(w, [&] { ++merges; }, pump);
  EXPECT_EQ(before.Particles, w.Particles);
  EXPECT_EQ(before.S, w.S);
  EXPECT_EQ(0, pump.count);
  EXPECT_EQ(0, merges);
}

// Each row blocks the merge by one condition: the flag is 0, fewer than two particles are live, or
// the collision phases differ. The last row repeats the phase check with flag 1 instead of -1.
INSTANTIATE_TEST_SUITE_P(Table, NoMerge,
                         ::testing::Values(NoMergeCase{"CollisionsOff", 0, 1, 1},
                                           NoMergeCase{"EmptyPopulation", -1, -1, 1},
                                           NoMergeCase{"SingleParticle", -1, 0, 1},
                                           NoMergeCase{"DifferentPhases", -1, 1, 2},
                                           NoMergeCase{"DifferentPhasesFlagOne", 1, 1, 3}),
                         [](const auto& info) { return info.param.name; });

// ---- one merge ----------------------------------------------------------------------------

TEST_F(Merge, ConservesMassAndMomentumMixesColourAndKeepsThePlace) {
  World w = MakeWorld({{5, 6, 2, 0.5f, 1}, {5.5f, 6, -2, 0.5f, 3}});
  Particle& a = w.Particles[0];
  a.Red = 240;
  a.AX = 0.25f;
  a.AY = -0.5f;
  // The gravity phases differ (7 and 8) and the pair still merges, so only the collision phase
  // decides who may merge.
  a.GravityPhase = 7;
  w.Particles[1].Red = 160;
  w.Particles[1].GravityPhase = 8;
  Run(w);
  EXPECT_EQ(0, w.S.ParticleMax);
  const Particle& m = w.Particles[0];
  EXPECT_SAME_FLOAT(4.0f, m.Mass);
  EXPECT_SAME_FLOAT(-1.0f, m.VX);
  EXPECT_SAME_FLOAT(0.5f, m.VY);
  EXPECT_EQ(180, m.Red);
  EXPECT_EQ(128, m.Green);
  // The absorbing particle's own position, acceleration and phases stay.
  EXPECT_SAME_FLOAT(5.0f, m.X);
  EXPECT_SAME_FLOAT(6.0f, m.Y);
  EXPECT_SAME_FLOAT(0.25f, m.AX);
  EXPECT_SAME_FLOAT(-0.5f, m.AY);
  EXPECT_EQ(7, m.GravityPhase);
  EXPECT_EQ(1, m.CollisionPhase);
  EXPECT_EQ(5, pump.count);  // Int(4) + 1
  EXPECT_EQ(1, merges);
  EXPECT_EQ(2u, w.Particles.size());  // merging never shrinks the array
}

// Exact bits matter here: the expected value and the 9.9464283 of the other two schemes are
// neighbouring singles, so a tolerance would hide a change in where rounding takes place.
TEST_F(Merge, VelocityRoundsEachMomentumToSingleBeforeTheSum) {
  // Chosen so that the rule's result differs both from all-double and from all-single
  // arithmetic (both of which give 9.9464283).
  World w = MakeWorld({{0, 0, 1.6f, 0, 2.25f}, {0, 0, 13.9f, 0, 4.75f}});
  Run(w);
  EXPECT_SAME_FLOAT(9.94642925f, w.Particles[0].VX);
  EXPECT_SAME_FLOAT(7.0f, w.Particles[0].Mass);
}

struct ColourCase {
  std::string name;
  int component;  // 0 red, 1 green, 2 blue
  std::int16_t absorbing;
  std::int16_t absorbed;
  float massAbsorbing;
  float massAbsorbed;
  std::int16_t expected;
};

void PrintTo(const ColourCase& c, std::ostream* os) { *os << c.name; }

// Returns a reference, so the same helper both sets a component before the merge and reads it
// afterwards. Any index other than 0 or 1 selects Blue.
std::int16_t& Component(Particle& p, int c) { return c == 0 ? p.Red : c == 1 ? p.Green : p.Blue; }

class MergeColour : public ::testing::TestWithParam<ColourCase> {};

TEST_P(MergeColour, IsTheMassWeightedMeanRoundedHalfToEven) {
  const ColourCase& c = GetParam();
  World w = MakeWorld({{0, 0, 0, 0, c.massAbsorbing}, {0, 0, 0, 0, c.massAbsorbed}});
  Component(w.Particles[0], c.component) = c.absorbing;
  Component(w.Particles[1], c.component) = c.absorbed;
  w.S.Collisions = True;
  CountingPump pump;
  // An empty observer is passed, so the pass must also work when nobody listens for merges.
  Merging().MergeCollisions(w, {}, pump);
  ASSERT_EQ(0, w.S.ParticleMax);
  EXPECT_EQ(c.expected, Component(w.Particles[0], c.component));
  // Both particles start with 128 in the other two components, so their mean stays 128 unless a
  // component is mixed up with its neighbour.
  for (int other = 0; other < 3; ++other) {
    if (other != c.component) {
      EXPECT_EQ(128, Component(w.Particles[0], other));
    }
  }
}

// With equal masses 128 and 129 average to 128.5, which goes to the even 128, while 129 and 130
// average to 129.5 and go to 130. HeavierWins is (256 * 0.25 + 128 * 4.75) / 5 = 134.4, hence 134.
// Components may reach 256, so they must not be squeezed into a byte.
INSTANTIATE_TEST_SUITE_P(
    Table, MergeColour,
    ::testing::Values(ColourCase{"RedTieDown", 0, 128, 129, 2, 2, 128},
                      ColourCase{"RedTieUp", 0, 129, 130, 2, 2, 130},
                      ColourCase{"GreenTieDown", 1, 128, 129, 1.5f, 1.5f, 128},
                      ColourCase{"BlueTieUp", 2, 130, 129, 0.5f, 0.5f, 130},
                      ColourCase{"HeavierWins", 0, 256, 128, 0.25f, 4.75f, 134},
                      ColourCase{"KeepsA256", 2, 256, 256, 1, 3, 256}),
    [](const auto& info) { return info.param.name; });

// ---- several merges in one pass -----------------------------------------------------------

TEST_F(Merge, ThreeMutuallyOverlappingEndAsOneInSlotZero) {
  World w = MakeWorld({{0, 0, 0, 0, 1.5f}, {0.5f, 0, 0, 0, 1}, {0, 0.5f, 0, 0, 2}});
  Run(w);
  EXPECT_EQ(0, w.S.ParticleMax);
  EXPECT_SAME_FLOAT(4.5f, w.Particles[0].Mass);
  EXPECT_EQ((2 + 1) + (4 + 1), pump.count);  // Int(2.5) + 1, then Int(4.5) + 1
}

TEST_F(Merge, WithTheLastSlotCopiesNothingAndEndsTheInnerLoop) {
  // 0 and 2 overlap; 1 is far away.
  World w = MakeWorld({{0, 0, 0, 0, 1}, {100, 0, 0, 0, 1}, {0.5f, 0, 0, 0, 1}});
  w.Particles[1].Red = 201;
  w.Particles[2].Red = 202;
  // The absorbed particle is itself the last live one, so lowering ParticleMax from 2 to 1 is
  // enough and slot 1 must not be overwritten.
  Run(w);
  EXPECT_EQ(1, w.S.ParticleMax);
  EXPECT_SAME_FLOAT(100.0f, w.Particles[1].X);
  EXPECT_EQ(201, w.Particles[1].Red);
  // The freed slot above ParticleMax keeps its stale record.
  ASSERT_EQ(3u, w.Particles.size());
  EXPECT_SAME_FLOAT(0.5f, w.Particles[2].X);
  EXPECT_EQ(202, w.Particles[2].Red);
}

// If the inner loop stepped on after filling slot 1, the particle moved there would be skipped,
// and the mass in slot 0 would end at 2 instead of 3.
TEST_F(Merge, ParticleMovedIntoTheFreedSlotIsTestedNext) {
  // 0 overlaps 1 and 3; 2 is far away. After 1 is absorbed, 3 moves into slot 1 and is
  // absorbed as well; then 2 fills slot 1.
  World w = MakeWorld(
      {{0, 0, 0, 0, 1}, {0.5f, 0, 0, 0, 1}, {100, 0, 0, 0, 1}, {0, 0.5f, 0, 0, 1}}, 0);
  w.Particles[2].Red = 202;
  w.Particles[3].Red = 203;
  Run(w);
  EXPECT_EQ(1, w.S.ParticleMax);
  EXPECT_SAME_FLOAT(3.0f, w.Particles[0].Mass);
  EXPECT_SAME_FLOAT(100.0f, w.Particles[1].X);
  EXPECT_EQ(202, w.Particles[1].Red);
}

// The second world is the control: without the merge in between, the same distance of 2.2 exceeds
// 1 + 1 and both particles remain.
TEST_F(Merge, GrownRadiusCountsForThePairsTestedAfterIt) {
  // 2 lies 2.2 from 0: beyond two unit radii, but within 1 + sqrt(2) once 0 has absorbed 1.
  World grown = MakeWorld({{0, 0, 0, 0, kUnit}, {1.5f, 0, 0, 0, kUnit}, {2.2f, 0, 0, 0, kUnit}});
  Run(grown);
  EXPECT_EQ(0, grown.S.ParticleMax);

  World alone = MakeWorld({{0, 0, 0, 0, kUnit}, {2.2f, 0, 0, 0, kUnit}});
  Run(alone);
  EXPECT_EQ(1, alone.S.ParticleMax);
}

TEST_F(Merge, LowerIndexSurvivesAcrossTheOuterLoop) {
  // 1 and 2 overlap, 0 is far away: slot 1 absorbs 2 and keeps its own position.
  World w = MakeWorld({{100, 100, 0, 0, 1}, {0, 0, 0, 0, 1}, {0.5f, 0, 0, 0, 1}});
  Run(w);
  EXPECT_EQ(1, w.S.ParticleMax);
  EXPECT_SAME_FLOAT(100.0f, w.Particles[0].X);
  EXPECT_SAME_FLOAT(0.0f, w.Particles[1].X);
  EXPECT_SAME_FLOAT(2.0f, w.Particles[1].Mass);
}

// ---- trails -------------------------------------------------------------------------------

class MergeTrail : public ::testing::TestWithParam<std::int16_t> {};

TEST_P(MergeTrail, EvenPointsComeFromTheAbsorbedParticle) {
  const std::int16_t tailMax = GetParam();
  World w = MakeWorld({{0, 0, 0, 0, 1}, {0, 0, 0, 0, 1}}, tailMax);
  for (int k = 0; k <= tailMax; ++k) {
    // One trail has y values from 10 upwards and the other from -10 downwards, so no point of one
    // equals a point of the other and the source of each result is unambiguous.
    w.Particles[0].Trail[k] = TrailPoint{static_cast<float>(k), 10.0f + k};
    w.Particles[1].Trail[k] = TrailPoint{-static_cast<float>(k) - 1, -10.0f - k};
  }
  const World before = w;
  w.S.Collisions = True;
  CountingPump pump;
  Merging().MergeCollisions(w, {}, pump);
  ASSERT_EQ(0, w.S.ParticleMax);
  const std::vector<TrailPoint>& t = w.Particles[0].Trail;
  ASSERT_EQ(before.Particles[0].Trail.size(), t.size());
  for (int k = 0; k <= tailMax; ++k) {
    const int from = k % 2 == 0 ? 1 : 0;
    EXPECT_EQ(before.Particles[from].Trail[k], t[k]) << "point " << k;
  }
}

INSTANTIATE_TEST_SUITE_P(TailMax, MergeTrail, ::testing::Values(-1, 0, 1, 4, 5));

// ---- the pause ----------------------------------------------------------------------------

struct PauseCase {
  float massAbsorbing;
  float massAbsorbed;
  // Expected DoEvents calls, the integer part of the summed mass plus one: 1.5 + 2 = 3.5 gives 4,
  // and 0.25 + 0.15 = 0.4 still gives 1.
  int pumps;
};

void PrintTo(const PauseCase& c, std::ostream* os) {
  *os << c.massAbsorbing << " + " << c.massAbsorbed;
}

class MergePause : public ::testing::TestWithParam<PauseCase> {};

TEST_P(MergePause, PumpsIntOfTheMergedMassPlusOneTimes) {
  const PauseCase& c = GetParam();
  World w = MakeWorld({{0, 0, 0, 0, c.massAbsorbing}, {0, 0, 0, 0, c.massAbsorbed}});
  w.S.Collisions = True;
  CountingPump pump;
  Merging().MergeCollisions(w, {}, pump);
  ASSERT_EQ(0, w.S.ParticleMax);
  EXPECT_EQ(c.pumps, pump.count);
}

INSTANTIATE_TEST_SUITE_P(Table, MergePause,
                         ::testing::Values(PauseCase{1.5f, 2, 4}, PauseCase{0.25f, 0.15f, 1},
                                           PauseCase{2, 2, 5}, PauseCase{4.75f, 4.25f, 10},
                                           PauseCase{0, 0, 1}));

// The merged mass is 2.5, so the probe runs three times, and the observer must have been called
// before the first of them.
TEST_F(Merge, PauseComesAfterTheMergeIsComplete) {
  World w = MakeWorld({{0, 0, 0, 0, 1}, {0, 0, 0, 0, 1.5f}});
  int checked = 0;
  pump.probe = [&] {
    // An event handler may end the program here: the merge must already be whole.
    EXPECT_EQ(0, w.S.ParticleMax);
    EXPECT_SAME_FLOAT(2.5f, w.Particles[0].Mass);
    EXPECT_EQ(1, merges);
    ++checked;
  };
  Run(w);
  EXPECT_EQ(3, checked);
}

// A total mass of zero would make the weighted means 0 / 0, so velocity and colour stay as they
// were in slot 0. Trails need no division and are still interleaved, and the pair merges although
// both radii and the distance are zero.
TEST_F(Merge, TwoMasslessParticlesKeepTheAbsorbingVelocityAndColour) {
  World w = MakeWorld({{1, 1, 0.5f, -0.25f, 0}, {1, 1, 3, 3, 0}}, 2);
  w.Particles[0].Red = 140;
  w.Particles[0].Green = 150;
  w.Particles[0].Blue = 160;
  w.Particles[1].Red = w.Particles[1].Green = w.Particles[1].Blue = 250;
  w.Particles[1].Trail[0] = TrailPoint{7, 8};
  w.Particles[1].Trail[2] = TrailPoint{9, 10};
  w.Particles[0].Trail[1] = TrailPoint{11, 12};
  Run(w);
  EXPECT_EQ(0, w.S.ParticleMax);
  const Particle& m = w.Particles[0];
  EXPECT_SAME_FLOAT(0.0f, m.Mass);
  EXPECT_SAME_FLOAT(0.5f, m.VX);
  EXPECT_SAME_FLOAT(-0.25f, m.VY);
  EXPECT_EQ(140, m.Red);
  EXPECT_EQ(150, m.Green);
  EXPECT_EQ(160, m.Blue);
  EXPECT_EQ((std::vector<TrailPoint>{{7, 8}, {11, 12}, {9, 10}}), m.Trail);
  EXPECT_EQ(1, pump.count);
  EXPECT_EQ(1, merges);
}

// ---- properties on random populations -----------------------------------------------------

World RandomCrowd(std::mt19937& gen, int count, int phases) {
  World w;
  w.S.Collisions = True;
  w.S.TailMax = 3;
  w.S.ParticleMax = static_cast<std::int16_t>(count - 1);
  std::uniform_real_distribution<float> pos(0, 40), vel(-3, 3), mass(0, 5);
  std::uniform_int_distribution<int> phase(1, phases);
  for (int k = 0; k < count; ++k) {
    Particle p;
    p.X = pos(gen);
    p.Y = pos(gen);
    p.VX = vel(gen);
    p.VY = vel(gen);
    p.Mass = mass(gen);
    p.CollisionPhase = static_cast<std::int16_t>(phase(gen));
    p.Red = p.Green = p.Blue = 200;
    p.Trail.resize(4);
    w.Particles.push_back(p);
  }
  return w;
}

TEST(MergeProperty, ConservesMassAndMomentumUpToSingleRounding) {
  // The fixed seed makes runs repeatable with one standard library, but the distributions may
  // yield other values with another.
  std::mt19937 gen(7);
  int merges = 0;
  for (int round = 0; round < 40; ++round) {
    // Rounds cycle through 1, 2 and 3 collision phases, so the crowds range from freely merging to
    // partly separated.
    World w = RandomCrowd(gen, 150, 1 + round % 3);
    double mass = 0, px = 0, py = 0;
    for (int k = 0; k <= w.S.ParticleMax; ++k) {
      const Particle& p = w.Particles[k];
      mass += p.Mass;
      px += static_cast<double>(p.Mass) * p.VX;
      py += static_cast<double>(p.Mass) * p.VY;
    }
    const int countBefore = w.S.ParticleMax + 1;
    CountingPump pump;
    Merging().MergeCollisions(w, {}, pump);
    // Each merge lowers ParticleMax by one, so the drop gives the number of merges without an
    // observer.
    const int mergesNow = countBefore - (w.S.ParticleMax + 1);
    merges += mergesNow;
    double massAfter = 0, pxAfter = 0, pyAfter = 0;
    for (int k = 0; k <= w.S.ParticleMax; ++k) {
      const Particle& p = w.Particles[k];
      massAfter += p.Mass;
      pxAfter += static_cast<double>(p.Mass) * p.VX;
      pyAfter += static_cast<double>(p.Mass) * p.VY;
      EXPECT_TRUE(std::isfinite(p.VX) && std::isfinite(p.VY));
    }
    // Each merge rounds one sum of masses to single: at most half an ulp of the whole mass.
    EXPECT_NEAR(mass, massAfter, mergesNow * mass * std::ldexp(1.0, -24)) << "round " << round;
    // Momentum goes through a few more roundings per merge (products, quotient).
    const double scale = mass * 3;
    EXPECT_NEAR(px, pxAfter, (mergesNow + 1) * scale * 1e-6) << "round " << round;
    EXPECT_NEAR(py, pyAfter, (mergesNow + 1) * scale * 1e-6) << "round " << round;
  }
  EXPECT_GT(merges, 200);  // the crowd is dense enough for the property to be exercised
}

}  // namespace
}  // namespace sim
