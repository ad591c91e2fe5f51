#include "sim/gravity.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "sim/numeric.h"
#include "sim_test_support.h"

namespace sim {
namespace {

using test::MakeWorld;
using test::P;

struct GravityCase {
  std::string name;
  std::vector<P> particles;
  std::int16_t wrap = 0;
  std::int16_t lineUp = 0;
  std::int32_t viewWidth = 1920;
  std::int32_t viewHeight = 1080;
  std::vector<float> ax;
  std::vector<float> ay;
};

// Names the case in test output instead of dumping its bytes.
void PrintTo(const GravityCase& c, std::ostream* os) { *os << c.name; }

World WorldOf(const std::vector<P>& ps) {
  World w;
  w.S.ParticleMax = static_cast<std::int16_t>(ps.size()) - 1;
  for (const P& q : ps) {
    Particle p;
    p.X = q.X;
    p.Y = q.Y;
    p.Mass = q.Mass;
    p.GravityPhase = q.Phase;
    // Stale values from an earlier frame: every live particle must be overwritten.
    p.AX = 99;
    p.AY = -99;
    w.Particles.push_back(p);
  }
  return w;
}

// Two particles at (0, 0) and (10, 0) of mass 2.5 unless a case says otherwise.
const P A{0, 0, 0, 0, 2.5f};
const P B{10, 0, 0, 0, 2.5f};
P WithPhase(P p, std::int16_t phase) { p.Phase = phase; return p; }
P WithMass(P p, float mass) { p.Mass = mass; return p; }

const float kHuge = std::ldexp(1.0f, 127);

std::vector<GravityCase> Cases() {
  const float t = Sng(0.13333333333333333);
  std::vector<GravityCase> cases = {
      {"Plain", {A, B}, 0, 0, 1920, 1080, {Sng(0.1), Sng(-0.1)}, {0, 0}},
      {"Vertical", {A, {0, 10, 0, 0, 2.5f}}, 0, 0, 1920, 1080, {0, 0}, {Sng(0.1), Sng(-0.1)}},
      {"Diagonal", {A, {3, 4, 0, 0, 2.5f}}, 0, 0, 1920, 1080, {Sng(0.12), Sng(-0.12)},
       {Sng(0.16), Sng(-0.16)}},
      {"DifferentPhasesPush", {A, WithPhase(B, 2)}, 0, 0, 1920, 1080, {Sng(-0.1), Sng(0.1)},
       {0, 0}},
      {"LineUpPushesAheadOfHigherIndex", {A, B}, 0, -1, 1920, 1080, {Sng(-0.1), Sng(-0.1)}, {0, 0}},
      {"LineUpOneIgnoresPhases", {A, WithPhase(B, 2)}, 0, 1, 1920, 1080, {Sng(-0.1), Sng(-0.1)},
       {0, 0}},
      {"LineUpThreeInARow",
       {A, B, {20, 0, 0, 0, 2.5f}},
       0, -1, 1920, 1080,
       {Sng(-0.15), Sng(-0.2), Sng(-0.15)},
       {0, 0, 0}},
      {"WrapFourThirds", {A, B}, -1, 0, 1920, 1080, {t, -t}, {0, 0}},
      {"WrapAnyViewZero", {A, B}, 1, 0, 0, 0, {t, -t}, {0, 0}},
      {"WrapAnyViewSmall", {A, B}, -1, 0, 800, 600, {t, -t}, {0, 0}},
      {"WrapAnyViewLarge", {A, B}, -1, 0, 1 << 24, 1 << 24, {t, -t}, {0, 0}},
      {"WrapAnyViewNegative", {A, B}, -1, 0, -1920, -1080, {t, -t}, {0, 0}},
      {"WrapDifferentPhases", {A, WithPhase(B, 2)}, -1, 0, 1920, 1080, {-t, t}, {0, 0}},
      {"WrapLineUp", {A, B}, -1, -1, 1920, 1080, {-t, -t}, {0, 0}},
      {"UnequalMasses", {WithMass(A, 1), WithMass(B, 4)}, 0, 0, 1920, 1080,
       {Sng(0.4), Sng(-0.025)}, {0, 0}},
      {"Coincident", {{5, 5, 0, 0, 2.5f}, {5, 5, 0, 0, 2.5f}}, 0, 0, 1920, 1080, {0, 0}, {0, 0}},
      // The third particle comes first, so a skipped pair must keep a non-zero accumulator.
      {"CoincidentWithThird",
       {B, A, A},
       0, 0, 1920, 1080,
       {Sng(-0.2), Sng(0.1), Sng(0.1)},
       {0, 0, 0}},
      // The distance is rounded to single before it is squared: sqrt(5) as a single squared
      // is 5.0000001, so 1 / d^2 falls just below 0.2.
      {"DistanceIsASingle", {A, {1, 2, 0, 0, 2.5f}}, 0, 0, 1920, 1080,
       {0.199999988f, -0.199999988f}, {0.399999976f, -0.399999976f}},
      {"SingleParticle", {A}, 0, 0, 1920, 1080, {0}, {0}},
      // A massless pulled particle gets nothing; a massless puller gives nothing.
      {"MasslessPulled", {WithMass(A, 0), B}, 0, 0, 1920, 1080, {0, 0}, {0, 0}},
      {"BothMassless", {WithMass(A, 0), WithMass(B, 0)}, 0, 0, 1920, 1080, {0, 0}, {0, 0}},
      {"MasslessPulledAmongOthers",
       {WithMass(A, 0), B, {-10, 0, 0, 0, 2.5f}},
       0, 0, 1920, 1080,
       {0, Sng(-0.05), Sng(0.05)},
       {0, 0, 0}},
      // A ratio beyond the single range (a tiny pulled mass) fails the pair like a zero mass.
      {"RatioOutOfRange", {WithMass(A, 1e-38f), WithMass(B, 4)}, 0, 0, 1920, 1080,
       {0}, {0}},
      // The pull on particle 0 from particle 2 is 2^137 on x, beyond a single: only that step
      // is skipped, keeping the pull of particle 1; its y step (2^77) still counts.
      {"OverflowSkipsOnlyThatStep",
       {{0, 0, 0, 0, 1}, {10, 0, 0, 0, 1},
        {std::ldexp(1.0f, -10), std::ldexp(1.0f, -70), 0, 0, kHuge}},
       0, 0, 1920, 1080,
       {Sng(0.1)},
       {std::ldexp(1.0f, 77)}},
  };
  return cases;
}

class GravityExamples : public ::testing::TestWithParam<GravityCase> {};

TEST_P(GravityExamples, GiveTheExactAccelerations) {
  const GravityCase& c = GetParam();
  World w = WorldOf(c.particles);
  w.S.WrapScreen = c.wrap;
  w.S.LineUp = c.lineUp;
  ComputeGravityReference(w, c.viewWidth, c.viewHeight);
  for (std::size_t k = 0; k < c.ax.size(); ++k) {
    SCOPED_TRACE("particle " + std::to_string(k));
    EXPECT_SAME_FLOAT(c.ax[k], w.Particles[k].AX);
    EXPECT_SAME_FLOAT(c.ay[k], w.Particles[k].AY);
  }
  for (const Particle& p : w.Particles) {
    EXPECT_TRUE(std::isfinite(p.AX) && std::isfinite(p.AY));
  }
}

INSTANTIATE_TEST_SUITE_P(Table, GravityExamples, ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return info.param.name; });

TEST(Gravity, NegativeParticleMaxTouchesNothing) {
  World w = WorldOf({A, B});
  w.S.ParticleMax = -1;
  const std::vector<Particle> before = w.Particles;
  ComputeGravityReference(w, 1920, 1080);
  EXPECT_EQ(before, w.Particles);
}

TEST(Gravity, OnlyLiveParticlesPullAndAreWritten) {
  // Slot 2 is stale (above ParticleMax after merging): it must neither pull nor be written.
  World w = WorldOf({A, B, {5, 0, 0, 0, 1000}});
  w.S.ParticleMax = 1;
  ComputeGravityReference(w, 1920, 1080);
  EXPECT_SAME_FLOAT(Sng(0.1), w.Particles[0].AX);
  EXPECT_SAME_FLOAT(Sng(-0.1), w.Particles[1].AX);
  EXPECT_SAME_FLOAT(99.0f, w.Particles[2].AX);
}

}  // namespace
}  // namespace sim
