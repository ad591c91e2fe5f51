/*
 * Checks MoveParticles, which advances the live particles by one frame and updates the camera
 * values, against exact single-precision results. For a particle, the position before the move
 * goes to the trail if recording is on, acceleration is added to the velocity, each axis is
 * limited, and the position moves by the result. Then at most one rule acts: wrap, bounce, centre
 * or stretch. Tests choose the rule through flags in w.S, pass in the surface size and starting
 * camera values, and compare particles and camera afterwards.
 */
#include "sim/motion.h"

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

using test::MakeWorld;
using test::P;

// Picks the edge flag a table row switches on, at most one. Rows with several flags set belong to
// the chain test.
enum class Edge { None, Wrap, Bounce };

struct MotionCase {
  std::string name;
  Edge edge;
  float scaleWidth, scaleHeight;
  P start;         // X, Y, VX, VY before the pass (Mass unused)
  float ax, ay;    // this frame's acceleration
  float x, y, vx, vy;  // expected after the pass
};

// Names the case in test output instead of dumping its bytes.
void PrintTo(const MotionCase& c, std::ostream* os) { *os << c.name; }

// Bounce: each product with 0.9 is formed in double and rounded to single.
float Damped(float v) { return Sng(std::fabs(static_cast<double>(v)) * 0.9); }

// Positions move by the new velocity: in AccelerationAdds 3 + 0.5 = 3.5, so X goes from 1 to 4.5,
// not 4. The bounce margin is 5, so a width of 800 turns particles at X < 5 and X > 795. On a
// width of 8 the far test becomes X > 3, and 3.5 meets both: the first damps the speed and leaves
// it positive, the second damps it again and makes it negative.
const MotionCase kCases[] = {
    // Speed limits: ScaleWidth / 15 and ScaleHeight / 10, strict, sign kept.
    {"SpeedAtLimitKept", Edge::None, 900, 600, {0, 0, 60, -60}, 0, 0, 60, -60, 60, -60},
    {"SpeedAboveLimitCut", Edge::None, 900, 600, {0, 0, -75, 61}, 0, 0, -60, 60, -60, 60},
    {"AccelerationBeforeLimit", Edge::None, 900, 600, {0, 0, 55, -55}, 10, -10, 60, -60, 60, -60},
    {"AccelerationAdds", Edge::None, 900, 600, {1, 2, 3, 4}, 0.5f, -0.25f, 4.5f, 5.75f, 3.5f,
     3.75f},
    // 800 x 600: limits 53.333... horizontally and 60 vertically.
    {"VerticalShareLarger", Edge::None, 800, 600, {0, 0, 54, 59}, 0, 0, Sng(800.0 / 15), 59,
     Sng(800.0 / 15), 59},
    {"HorizontalLimitRoundedValueKept", Edge::None, 800, 600, {0, 0, Sng(800.0 / 15), 0}, 0, 0,
     Sng(800.0 / 15), 0, Sng(800.0 / 15), 0},
    // With no edge rule particles simply leave.
    {"NoEdgeLeaves", Edge::None, 800, 600, {799, 1, 5, -5}, 0, 0, 804, -4, 5, -5},
    // Wrap: one wrap per axis; 0 and the full extent are not wrapped.
    {"WrapLeft", Edge::Wrap, 800, 600, {-1, 10, -2, 0}, 0, 0, 797, 10, -2, 0},
    {"WrapRight", Edge::Wrap, 800, 600, {800, 10, 5, 0}, 0, 0, 5, 10, 5, 0},
    {"WrapAtZeroKept", Edge::Wrap, 800, 600, {2, 10, -2, 0}, 0, 0, 0, 10, -2, 0},
    {"WrapAtExtentKept", Edge::Wrap, 800, 600, {798, 10, 2, 0}, 0, 0, 800, 10, 2, 0},
    {"WrapTop", Edge::Wrap, 800, 600, {10, 1, 0, -4}, 0, 0, 10, 597, 0, -4},
    {"WrapBottom", Edge::Wrap, 800, 600, {10, 599, 0, 3}, 0, 0, 10, 2, 0, 3},
    // Bounce: the velocity is turned and damped, the position is kept.
    {"BounceLeft", Edge::Bounce, 800, 600, {6, 100, -2, 0}, 0, 0, 4, 100, Sng(1.8), 0},
    {"BounceRight", Edge::Bounce, 800, 600, {793, 100, 3, 0}, 0, 0, 796, 100, Sng(-2.7), 0},
    {"BounceAtMarginNotTurned", Edge::Bounce, 800, 600, {7, 100, -2, 0}, 0, 0, 5, 100, -2, 0},
    {"BounceAtFarMarginNotTurned", Edge::Bounce, 800, 600, {793, 100, 2, 0}, 0, 0, 795, 100, 2, 0},
    {"BounceTop", Edge::Bounce, 800, 600, {100, 3, 0, -1}, 0, 0, 100, 2, 0, Sng(0.9)},
    {"BounceBottom", Edge::Bounce, 800, 600, {100, 594, 0, 4}, 0, 0, 100, 598, 0, Sng(-3.6)},
    // Already moving inwards inside the margin: damped again, still inwards.
    {"BounceInsideMarginDampsAgain", Edge::Bounce, 800, 600, {1, 100, 2, 0}, 0, 0, 3, 100,
     Sng(1.8), 0},
    // Narrower than two margins: both tests hold and the second wins.
    {"BounceNarrowSurface", Edge::Bounce, 8, 600, {3, 100, 0.5f, 0}, 0, 0, 3.5f, 100,
     -Damped(Damped(0.5f)), 0},
    {"BounceLowSurface", Edge::Bounce, 800, 6, {100, 2, 0, 0.5f}, 0, 0, 100, 2.5f, 0,
     -Damped(Damped(0.5f))},
};

class MotionExamples : public ::testing::TestWithParam<MotionCase> {};

TEST_P(MotionExamples, MoveOneParticleExactly) {
  const MotionCase& c = GetParam();
  World w = MakeWorld({c.start});
  w.Particles[0].AX = c.ax;
  w.Particles[0].AY = c.ay;
  w.S.WrapScreen = c.edge == Edge::Wrap ? True : False;
  w.S.Bounce = c.edge == Edge::Bounce ? True : False;
  CameraValues cam;
  MoveParticles(w, c.scaleWidth, c.scaleHeight, cam);
  const Particle& p = w.Particles[0];
  EXPECT_SAME_FLOAT(c.x, p.X);
  EXPECT_SAME_FLOAT(c.y, p.Y);
  EXPECT_SAME_FLOAT(c.vx, p.VX);
  EXPECT_SAME_FLOAT(c.vy, p.VY);
  // Acceleration is read, never written, here.
  EXPECT_SAME_FLOAT(c.ax, p.AX);
}

INSTANTIATE_TEST_SUITE_P(Table, MotionExamples, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return info.param.name; });

// From 1 with speed -0.5, the first frame reaches 0.5 and turns the speed to 0.45, and the next
// reaches 0.95 with 0.405. Each frame takes off a tenth, so six frames end near 2.34, still short
// of the margin at 5.
TEST(Motion, BounceDampsEveryFrameWhileInsideTheMargin) {
  World w = MakeWorld({{1, 100, -0.5f, 0}});
  w.S.Bounce = True;
  CameraValues cam;
  float v = w.Particles[0].VX;
  for (int frame = 0; frame < 6; ++frame) {
    MoveParticles(w, 800, 600, cam);
    ASSERT_LT(w.Particles[0].X, 5.0f);
    // Damped drops the sign, which suits the left margin, where the turned velocity points right.
    v = Damped(v);
    EXPECT_SAME_FLOAT(v, w.Particles[0].VX) << "frame " << frame;
  }
  EXPECT_GT(w.Particles[0].VX, 0.0f);
}

// ---- which rule of the chain acts ---------------------------------------------------------

struct ChainCase {
  std::string name;
  std::int16_t wrap, bounce, centre, stretch;
  bool wrapped, bounced, centred, tracked;
};

void PrintTo(const ChainCase& c, std::ostream* os) { *os << c.name; }

// The order of precedence is wrap, bounce, centre, stretch. Any non-zero flag counts as set, as
// the rows with 1 and 5 show.
const ChainCase kChain[] = {
    {"WrapOnly", -1, 0, 0, 0, true, false, false, false},
    {"WrapWinsOverAll", 1, -1, -1, -1, true, false, false, false},
    {"BounceWinsOverCamera", 0, 5, -1, -1, false, true, false, false},
    {"CentreWinsOverStretch", 0, 0, -1, -1, false, false, true, false},
    {"StretchAnyNonZero", 0, 0, 0, 1, false, false, false, true},
    {"NoneOfThem", 0, 0, 0, 0, false, false, false, false},
};

class EdgeChain : public ::testing::TestWithParam<ChainCase> {};

// The particle moves from 1 to -2, and each rule leaves its own mark: wrapping gives 98, bouncing
// turns VX to 2.7, centring puts the centre on the lone particle, and tracking lowers MinX to -2.
// Comparing every mark with its flag shows that the chosen rule ran and the later ones did not.
TEST_P(EdgeChain, RunsOnlyTheFirstSetRule) {
  const ChainCase& c = GetParam();
  // A particle that ends left of the surface: wrapping moves it, bouncing turns it.
  World w = MakeWorld({{1, 50, -3, 0, 2}});
  // The centre weighs each position by Mass / TotalMass, so this must equal the lone particle's
  // mass for the centre to land on it.
  w.TotalMass = 2;
  w.S.WrapScreen = c.wrap;
  w.S.Bounce = c.bounce;
  w.S.CenterCamera = c.centre;
  w.S.StretchToFit = c.stretch;
  // The centre comes first, then the X bounds, then the Y bounds.
  CameraValues cam{0, 0, 1, 1, 50, 50};  // reset to particle 0's position before the move
  MoveParticles(w, 100, 100, cam);
  const Particle& p = w.Particles[0];
  EXPECT_EQ(c.wrapped, p.X == 98.0f);
  EXPECT_EQ(c.bounced, p.VX > 0);
  EXPECT_EQ(c.centred, cam.CenterX == p.X && cam.CenterY == p.Y);
  EXPECT_EQ(c.tracked, cam.MinX == -2.0f);
  if (!c.tracked) {
    EXPECT_SAME_FLOAT(1.0f, cam.MinX);
    EXPECT_SAME_FLOAT(1.0f, cam.MaxX);
  }
  if (!c.centred) {
    EXPECT_SAME_FLOAT(0.0f, cam.CenterX);
  }
}

INSTANTIATE_TEST_SUITE_P(Table, EdgeChain, ::testing::ValuesIn(kChain),
                         [](const auto& info) { return info.param.name; });

// ---- camera bookkeeping -------------------------------------------------------------------

TEST(Motion, CentreIsTheMassWeightedMeanOfTheMovedPositions) {
  World w = MakeWorld({{9, 0, 1, 2, 1}, {18, 4, 2, -2, 3}});
  w.TotalMass = 4;
  w.S.CenterCamera = True;
  CameraValues cam{0, 0, 9, 9, 0, 0};
  MoveParticles(w, 1000, 1000, cam);
  // Moved to (10, 2) and (20, 2): 1 * 10 / 4 + 3 * 20 / 4 and 1 * 2 / 4 + 3 * 2 / 4.
  EXPECT_SAME_FLOAT(17.5f, cam.CenterX);
  EXPECT_SAME_FLOAT(2.0f, cam.CenterY);
}

// A share of Mass / TotalMass would be 0 / 0 here and turn the centre into NaN, so the division
// must not reach the result.
TEST(Motion, CentreOfAPopulationWithoutMassStaysAtTheReset) {
  World w = MakeWorld({{9, 0, 1, 2, 0}, {18, 4, 2, -2, 0}});
  w.TotalMass = 0;
  w.S.CenterCamera = True;
  CameraValues cam;
  MoveParticles(w, 1000, 1000, cam);
  EXPECT_SAME_FLOAT(0.0f, cam.CenterX);
  EXPECT_SAME_FLOAT(0.0f, cam.CenterY);
}

// The second particle sets MinX and MaxY, the third MaxX and MinY. Positions from before the move
// would give -5, 30, 40 and -8 instead, so tracking too early fails here.
TEST(Motion, BoundsTrackEveryMovedPosition) {
  World w = MakeWorld({{10, 10, 1, 1}, {-5, 30, -1, 2}, {40, -8, 3, -1}, {15, 15, 0, 0}});
  w.S.StretchToFit = True;
  CameraValues cam{0, 0, 10, 10, 10, 10};
  MoveParticles(w, 1000, 1000, cam);
  EXPECT_SAME_FLOAT(-6.0f, cam.MinX);
  EXPECT_SAME_FLOAT(43.0f, cam.MaxX);
  EXPECT_SAME_FLOAT(-9.0f, cam.MinY);
  EXPECT_SAME_FLOAT(32.0f, cam.MaxY);
}

// ---- trails -------------------------------------------------------------------------------

TEST(Motion, TrailHoldsThePositionsBeforeEachMoveNewestFirst) {
  World w = MakeWorld({{0, 100, 1, -2}}, 3);
  w.S.TailTrail = True;
  CameraValues cam;
  for (int frame = 0; frame < 2; ++frame) MoveParticles(w, 1000, 1000, cam);
  // The current position, (2, 96) after two frames, is not in the trail yet. It enters with the
  // next move.
  EXPECT_EQ((std::vector<TrailPoint>{{1, 98}, {0, 100}, {0, 0}, {0, 0}}), w.Particles[0].Trail);
  for (int frame = 0; frame < 3; ++frame) MoveParticles(w, 1000, 1000, cam);
  // The oldest point is dropped once the trail is full.
  EXPECT_EQ((std::vector<TrailPoint>{{4, 92}, {3, 94}, {2, 96}, {1, 98}}), w.Particles[0].Trail);
  EXPECT_SAME_FLOAT(5.0f, w.Particles[0].X);
}

struct TrailCase {
  std::string name;
  std::int16_t tailTrail;
  std::int16_t tailMax;
  std::vector<TrailPoint> expected;  // after one frame from (3, 4) with a trail of 1, 2, ...
};

void PrintTo(const TrailCase& c, std::ostream* os) { *os << c.name; }

class TrailShift : public ::testing::TestWithParam<TrailCase> {};

// Recording needs the flag to equal True exactly, unlike the edge and camera flags: 1 is enough to
// wrap but does not record. The numbered points make the shift visible: (3, 4) takes the front,
// (1, -1) moves to index 1 and (3, -3) falls off the end.
TEST_P(TrailShift, RecordsOnlyWhenExactlyTrue) {
  const TrailCase& c = GetParam();
  World w = MakeWorld({{3, 4, 1, 1}}, c.tailMax);
  for (std::size_t k = 0; k < w.Particles[0].Trail.size(); ++k) {
    w.Particles[0].Trail[k] = TrailPoint{static_cast<float>(k + 1), -static_cast<float>(k + 1)};
  }
  w.S.TailTrail = c.tailTrail;
  CameraValues cam;
  MoveParticles(w, 1000, 1000, cam);
  EXPECT_EQ(c.expected, w.Particles[0].Trail);
  EXPECT_SAME_FLOAT(4.0f, w.Particles[0].X);  // the particle moves either way
}

// With TailMax 0 the only point is overwritten and nothing shifts. With -1 the trail is empty, so
// even writing point 0 would be out of bounds.
INSTANTIATE_TEST_SUITE_P(
    Table, TrailShift,
    ::testing::Values(TrailCase{"ShiftsWhenTrue", -1, 2, {{3, 4}, {1, -1}, {2, -2}}},
                      TrailCase{"OnePointOnlySetsIt", -1, 0, {{3, 4}}},
                      TrailCase{"NegativeTailMaxNoTrail", -1, -1, {}},
                      TrailCase{"FlagOneDoesNotRecord", 1, 2, {{1, -1}, {2, -2}, {3, -3}}},
                      TrailCase{"FalseDoesNotRecord", 0, 1, {{1, -1}, {2, -2}}}),
    [](const auto& info) { return info.param.name; });

// ---- the live bound -----------------------------------------------------------------------

TEST(Motion, MovesOnlyLiveParticles) {
  World w = MakeWorld({{0, 0, 1, 1}, {0, 0, 1, 1}});
  // The second record stays in the array but is no longer live, so it must not move although it
  // has a speed.
  w.S.ParticleMax = 0;
  w.S.StretchToFit = True;
  CameraValues cam{0, 0, 0, 0, 0, 0};
  MoveParticles(w, 1000, 1000, cam);
  EXPECT_SAME_FLOAT(1.0f, w.Particles[0].X);
  EXPECT_SAME_FLOAT(0.0f, w.Particles[1].X);
}

// The array still holds a record, and both recording and tracking are on, so a step that reads
// slot 0 without checking the bound would show. The camera has to keep the caller's values too,
// which means the pass does not reset them itself.
TEST(Motion, EmptyPopulationTouchesNothing) {
  World w = MakeWorld({{0, 0, 1, 1}}, 2);
  w.S.ParticleMax = -1;
  w.S.TailTrail = True;
  w.S.StretchToFit = True;
  const World before = w;
  CameraValues cam{1, 2, 3, 4, 5, 6};
  MoveParticles(w, 1000, 1000, cam);
  EXPECT_EQ(before.Particles, w.Particles);
  EXPECT_SAME_FLOAT(1.0f, cam.CenterX);
  EXPECT_SAME_FLOAT(3.0f, cam.MinX);
}

}  // namespace
}  // namespace sim
