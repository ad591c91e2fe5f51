/*
 * Checks how CreatePopulation and Spawn fill a World from its settings and a scripted random
 * source. CreatePopulation must run first, because it sizes the particle vector to ParticleMax + 1
 * records that Spawn then fills. Spawn takes six draws per particle, and the script reports a
 * failure if more are asked for. The phase counters and TotalMass live in the World and carry over
 * from one call to the next, so several tests run the two steps twice or start from non-zero
 * values.
 */
#include "sim/spawn.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "sim/numeric.h"
#include "sim_test_support.h"

namespace sim {
namespace {

using test::ScriptedRandom;

// Leaves Particles untouched, so a test still has to call CreatePopulation before Spawn. Phase
// counts, counters and TotalMass keep their defaults unless the test sets them.
World Settings(std::int16_t particleMax, std::int16_t tailMax = 0) {
  World w;
  w.S.ParticleMax = particleMax;
  w.S.TailMax = tailMax;
  return w;
}

TEST(Spawn, DrawsSixValuesPerParticleInFieldOrder) {
  World w = Settings(1, 2);
  w.TotalMass = 0.25f;  // spawning adds to what Main left there
  CreatePopulation(w);
  const float scaleWidth = 1920, scaleHeight = 1080;
  // One row per particle, in the order X, Y, red, green, blue, mass. The values differ enough that
  // swapping two unequal draws changes a result.
  ScriptedRandom rnd({0.5f, 0.25f, 0.5f, 0.75f, 0, 0.5f,  //
                      0.125f, 0.875f, 0.25f, 0.125f, 0.375f, 0.75f});
  Spawn(w, scaleWidth, scaleHeight, rnd);
  EXPECT_EQ(12u, rnd.Draws());

  const Particle& a = w.Particles[0];
  EXPECT_SAME_FLOAT(960.0f, a.X);
  EXPECT_SAME_FLOAT(270.0f, a.Y);
  // A colour is 128 plus 128 times the draw, so 0.5 gives 192, 0.75 gives 224 and 0 gives 128. The
  // mass below is 5 times the draw: 0.5 gives 2.5.
  EXPECT_EQ(192, a.Red);
  EXPECT_EQ(224, a.Green);
  EXPECT_EQ(128, a.Blue);
  EXPECT_SAME_FLOAT(2.5f, a.Mass);

  const Particle& b = w.Particles[1];
  EXPECT_SAME_FLOAT(240.0f, b.X);
  EXPECT_SAME_FLOAT(945.0f, b.Y);
  EXPECT_EQ(160, b.Red);
  EXPECT_EQ(144, b.Green);
  EXPECT_EQ(176, b.Blue);
  EXPECT_SAME_FLOAT(3.75f, b.Mass);

  // The starting 0.25 plus the masses 2.5 and 3.75.
  EXPECT_SAME_FLOAT(6.5f, w.TotalMass);
  for (const Particle& p : w.Particles) {
    // At rest, with a trail of TailMax + 1 points at (0, 0).
    EXPECT_EQ(0.0f, p.VX);
    EXPECT_EQ(0.0f, p.VY);
    EXPECT_EQ(0.0f, p.AX);
    EXPECT_EQ(0.0f, p.AY);
    EXPECT_EQ(std::vector<TrailPoint>(3), p.Trail);
  }
}

// Spawn has to see the caller's variables rather than copies made at the start, so this test
// relies on the sizes being passed by reference.
TEST(Spawn, ReadsTheSurfaceSizeForEveryParticle) {
  World w = Settings(1);
  CreatePopulation(w);
  float scaleWidth = 800, scaleHeight = 600;
  ScriptedRandom rnd({0.5f, 0.5f, 0, 0, 0, 0.5f, 0.5f, 0.5f, 0, 0, 0, 0.5f});
  // The surface changes while particle 0 draws its mass.
  rnd.onDraw = [&](std::size_t draw) {
    // Draws are counted from 0, so index 5 is the sixth, the mass of particle 0, whose position is
    // already set. Particle 1 then gets 0.5 * 100 = 50 and 0.5 * 50 = 25.
    if (draw == 5) {
      scaleWidth = 100;
      scaleHeight = 50;
    }
  };
  Spawn(w, scaleWidth, scaleHeight, rnd);
  EXPECT_SAME_FLOAT(400.0f, w.Particles[0].X);
  EXPECT_SAME_FLOAT(300.0f, w.Particles[0].Y);
  EXPECT_SAME_FLOAT(50.0f, w.Particles[1].X);
  EXPECT_SAME_FLOAT(25.0f, w.Particles[1].Y);
}

// ---- phases -------------------------------------------------------------------------------

struct PhaseCase {
  std::string name;
  std::int16_t collisionPhases;
  std::int16_t gravityPhases;
  std::int16_t particleMax;
  std::int16_t counterAtStart;  // both counters, as an earlier part of the process left them
  // Holds 2 * (particleMax + 1) values, and the second run goes on where the first stopped.
  std::vector<std::int16_t> collision;  // two runs, one after the other
  std::vector<std::int16_t> gravity;
};

// Names the case in test output instead of dumping its bytes.
void PrintTo(const PhaseCase& c, std::ostream* os) { *os << c.name; }

class SpawnPhases : public ::testing::TestWithParam<PhaseCase> {};

TEST_P(SpawnPhases, AreDealtRoundRobinAcrossRuns) {
  const PhaseCase& c = GetParam();
  World w = Settings(c.particleMax);
  w.S.CollisionPhases = c.collisionPhases;
  w.S.GravityPhases = c.gravityPhases;
  w.CollisionPhaseCounter = w.GravityPhaseCounter = c.counterAtStart;
  const float scaleWidth = 10, scaleHeight = 10;
  std::vector<std::int16_t> collision, gravity;
  for (int run = 0; run < 2; ++run) {
    CreatePopulation(w);
    // Exactly six draws per particle, so one draw too many would fail the test. The value is
    // irrelevant to phases, which come from the counters and not from the random source.
    ScriptedRandom rnd(std::vector<float>(6 * (c.particleMax + 1), 0.5f));
    Spawn(w, scaleWidth, scaleHeight, rnd);
    for (const Particle& p : w.Particles) {
      collision.push_back(p.CollisionPhase);
      gravity.push_back(p.GravityPhase);
    }
  }
  EXPECT_EQ(c.collision, collision);
  EXPECT_EQ(c.gravity, gravity);
  // A counter holds the phase dealt last, not the one to be dealt next.
  EXPECT_EQ(c.collision.back(), w.CollisionPhaseCounter);
  EXPECT_EQ(c.gravity.back(), w.GravityPhaseCounter);
}

// The counter goes up by one and returns to 1 once it exceeds the number of phases. With 3 phases
// and 5 particles the first run ends at 2, so the second starts at 3. For a count of zero or less,
// the step to 1 already exceeds it, so every particle gets phase 1.
INSTANTIATE_TEST_SUITE_P(
    Table, SpawnPhases,
    ::testing::Values(
        PhaseCase{"ThreeAndTwo", 3, 2, 4, 0, {1, 2, 3, 1, 2, 3, 1, 2, 3, 1},
                  {1, 2, 1, 2, 1, 2, 1, 2, 1, 2}},
        PhaseCase{"ZeroGivesOne", 0, 0, 2, 0, {1, 1, 1, 1, 1, 1}, {1, 1, 1, 1, 1, 1}},
        PhaseCase{"NegativeGivesOne", -4, -32768, 2, 0, {1, 1, 1, 1, 1, 1}, {1, 1, 1, 1, 1, 1}},
        PhaseCase{"OnePhase", 1, 1, 1, 0, {1, 1, 1, 1}, {1, 1, 1, 1}},
        PhaseCase{"MorePhasesThanParticles", 7, 4, 2, 0, {1, 2, 3, 4, 5, 6}, {1, 2, 3, 4, 1, 2}},
        // At the top of the 16-bit range the counter returns to 1 instead of leaving it.
        PhaseCase{"TopOfRangeReturnsToOne", 32767, 32767, 1, 32765,
                  {32766, 32767, 1, 2}, {32766, 32767, 1, 2}}),
    [](const auto& info) { return info.param.name; });

TEST(Spawn, PhasesContinueUnderANewSetting) {
  World w = Settings(3);
  w.S.CollisionPhases = 5;
  const float scaleWidth = 10, scaleHeight = 10;
  CreatePopulation(w);
  ScriptedRandom first(std::vector<float>(24, 0.5f));
  Spawn(w, scaleWidth, scaleHeight, first);
  // Four particles under five phases were dealt 1, 2, 3 and 4, so the counter stops short of its
  // limit.
  EXPECT_EQ(4, w.CollisionPhaseCounter);
  // The file now says 3 phases: the counter goes on from 4, which exceeds 3, so back to 1.
  w.S.CollisionPhases = 3;
  CreatePopulation(w);
  ScriptedRandom second(std::vector<float>(24, 0.5f));
  Spawn(w, scaleWidth, scaleHeight, second);
  std::vector<std::int16_t> phases;
  for (const Particle& p : w.Particles) phases.push_back(p.CollisionPhase);
  EXPECT_EQ((std::vector<std::int16_t>{1, 2, 3, 1}), phases);
}

// ---- colours and masses at the draw boundaries --------------------------------------------

struct ColourDraw {
  std::string name;
  float r;
  std::int16_t component;
};

void PrintTo(const ColourDraw& c, std::ostream* os) { *os << c.name; }

class SpawnColour : public ::testing::TestWithParam<ColourDraw> {};

TEST_P(SpawnColour, RoundsHalfToEven) {
  const ColourDraw& c = GetParam();
  World w = Settings(0);
  CreatePopulation(w);
  const float scaleWidth = 10, scaleHeight = 10;
  // The same draw feeds red, green and blue, so one row checks all three components.
  ScriptedRandom rnd({0.5f, 0.5f, c.r, c.r, c.r, 0.5f});
  Spawn(w, scaleWidth, scaleHeight, rnd);
  EXPECT_EQ(c.component, w.Particles[0].Red);
  EXPECT_EQ(c.component, w.Particles[0].Green);
  EXPECT_EQ(c.component, w.Particles[0].Blue);
}

INSTANTIATE_TEST_SUITE_P(
    Table, SpawnColour,
    ::testing::Values(ColourDraw{"Zero", 0, 128},
                      ColourDraw{"LowBoundaryTieDown", 0.00390625f, 128},
                      ColourDraw{"JustAboveLowBoundary", std::nextafter(0.00390625f, 1.0f), 129},
                      ColourDraw{"TieToEvenDown", 72.5f / 128, 200},
                      ColourDraw{"TieToEvenUp", 73.5f / 128, 202},
                      ColourDraw{"JustBelowHighBoundary", std::nextafter(0.99609375f, 0.0f), 255},
                      ColourDraw{"HighBoundaryTieUp", 0.99609375f, 256},
                      ColourDraw{"LargestDraw", std::nextafter(1.0f, 0.0f), 256}),
    [](const auto& info) { return info.param.name; });

TEST(Spawn, MassDrawsGiveZeroUpToBelowFive) {
  World w = Settings(1);
  CreatePopulation(w);
  const float scaleWidth = 10, scaleHeight = 10;
  // The largest single below 1, which stands for the top of a random source that never returns 1
  // itself.
  const float largest = std::nextafter(1.0f, 0.0f);
  ScriptedRandom rnd({0.5f, 0.5f, 0, 0, 0, 0, 0.5f, 0.5f, 0, 0, 0, largest});
  Spawn(w, scaleWidth, scaleHeight, rnd);
  EXPECT_SAME_FLOAT(0.0f, w.Particles[0].Mass);
  EXPECT_LT(w.Particles[1].Mass, 5.0f);
  EXPECT_GT(w.Particles[1].Mass, 4.9999f);
  // The other particle has mass 0 and the total starts at 0, so the sum must equal this mass to
  // the last bit.
  EXPECT_SAME_FLOAT(w.Particles[1].Mass, w.TotalMass);
}

// The largest draw times the extent must still round below the extent.
class SpawnPosition : public ::testing::TestWithParam<float> {};

TEST_P(SpawnPosition, LiesBelowTheExtent) {
  const float extent = GetParam();
  World w = Settings(1);
  CreatePopulation(w);
  const float scaleWidth = extent, scaleHeight = extent;
  const float largest = std::nextafter(1.0f, 0.0f);
  // Particle 0 gets the largest draw for both coordinates and particle 1 gets zero, so both ends
  // of the range are covered in one run.
  ScriptedRandom rnd({largest, largest, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  Spawn(w, scaleWidth, scaleHeight, rnd);
  EXPECT_LT(w.Particles[0].X, extent);
  EXPECT_LT(w.Particles[0].Y, extent);
  EXPECT_EQ(0.0f, w.Particles[1].X);
  EXPECT_EQ(0.0f, w.Particles[1].Y);
}

// The largest draw is 1 - 2^-24. For extent 3 the product falls short by three quarters of the
// spacing between singles there and so rounds to the one below 3. Powers of two such as 1 give an
// exact product.
INSTANTIATE_TEST_SUITE_P(Extents, SpawnPosition,
                         ::testing::Values(1.0f, 3.0f, 7.0f, 600.0f, 800.0f, 1023.0f, 1080.0f,
                                           1920.0f, 3840.0f, 1234.567f, 0.3f));

// ---- trails and bounds --------------------------------------------------------------------

class SpawnTrail : public ::testing::TestWithParam<std::int16_t> {};

TEST_P(SpawnTrail, HasTailMaxPlusOneZeroPoints) {
  const std::int16_t tailMax = GetParam();
  World w = Settings(2, tailMax);
  CreatePopulation(w);
  const float scaleWidth = 10, scaleHeight = 10;
  ScriptedRandom rnd(std::vector<float>(18, 0.5f));
  Spawn(w, scaleWidth, scaleHeight, rnd);
  // The sign is tested before the cast, since a negative TailMax converted to an unsigned type
  // would become a huge length. Negative settings mean an empty trail.
  const std::size_t length = tailMax < 0 ? 0 : static_cast<std::size_t>(tailMax) + 1;
  for (const Particle& p : w.Particles) {
    EXPECT_EQ(std::vector<TrailPoint>(length), p.Trail);
  }
}

INSTANTIATE_TEST_SUITE_P(TailMax, SpawnTrail, ::testing::Values(-32768, -1, 0, 1, 9));

TEST(Spawn, EmptyPopulationDrawsAndChangesNothing) {
  World w = Settings(-1);
  w.S.CollisionPhases = 3;
  w.CollisionPhaseCounter = 2;
  w.GravityPhaseCounter = 1;
  w.TotalMass = 1.5f;
  CreatePopulation(w);
  EXPECT_TRUE(w.Particles.empty());
  const float scaleWidth = 10, scaleHeight = 10;
  // With an empty script even a single draw fails the test.
  ScriptedRandom rnd({});
  Spawn(w, scaleWidth, scaleHeight, rnd);
  // With no particle to deal to, the counters must keep their place, so that a later run continues
  // from 2 and 1.
  EXPECT_EQ(0u, rnd.Draws());
  EXPECT_EQ(2, w.CollisionPhaseCounter);
  EXPECT_EQ(1, w.GravityPhaseCounter);
  EXPECT_SAME_FLOAT(1.5f, w.TotalMass);
}

TEST(CreatePopulation, DiscardsThePreviousRunEntirely) {
  World w = Settings(2, 3);
  Particle old;
  old.X = 5;
  old.Mass = 2;
  old.Trail.assign(4, TrailPoint{1, 1});
  // Six old records against a new size of three: shrinking the vector alone would leave the first
  // three with their old contents. The result must equal default-constructed particles even though
  // TailMax is 3.
  w.Particles.assign(6, old);
  w.TotalMass = 12;
  CreatePopulation(w);
  EXPECT_EQ(std::vector<Particle>(3), w.Particles);
  EXPECT_SAME_FLOAT(12.0f, w.TotalMass);  // Main resets it, not this step
}

}  // namespace
}  // namespace sim
