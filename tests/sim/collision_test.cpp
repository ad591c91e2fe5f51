#include "sim/collision.h"

#include <gtest/gtest.h>

#include <random>
#include <ostream>
#include <string>

#include "sim_test_support.h"

namespace sim {
namespace {

using test::MakeWorld;
using test::P;

// Mass of a disc of radius 1 (up to rounding).
constexpr float kUnit = 3.1415927f;

struct CollisionCase {
  std::string name;
  P i;
  P j;
  bool expected;
};

// Names the case in test output instead of dumping its bytes.
void PrintTo(const CollisionCase& c, std::ostream* os) { *os << c.name; }

const CollisionCase kCases[] = {
    {"OverlapAtRest", {0, 0, 0, 0, kUnit}, {1.5f, 0, 0, 0, kUnit}, true},
    {"OverlapWhateverTheVelocities", {0, 0, -7, 3, kUnit}, {1.5f, 0, 9, -4, kUnit}, true},
    // i came from (-4.5, 0) through j's position, but beyond the cut-off nothing collides.
    {"BeyondCutOffEvenAfterCrossing", {4.5f, 0, 9, 0, kUnit}, {0, 0, 0, 0, kUnit}, false},
    {"AtRestBetweenOverlapAndCutOff", {0, 0, 0, 0, kUnit}, {2.5f, 0, 0, 0, kUnit}, false},
    {"SweptPathCrossesOnX", {3, 0, 3, 0, kUnit}, {0.5f, 0, 0, 0, kUnit}, true},
    // The same place, but the velocity points the other way (as after a bounce): the back-
    // projected point lies at 6, away from j.
    {"SweptBackProjectionFollowsVelocity", {3, 0, -3, 0, kUnit}, {0.5f, 0, 0, 0, kUnit}, false},
    // x intervals -0.5..2.5 and the point 2.5 only touch, which is not a separation.
    {"SweptBoxesTouching", {3, 3, 3, 3, kUnit}, {3, 0, 0, 0, kUnit}, true},
    {"SweptSeparatedOnYOnly", {3, 2.5f, 3, 0, kUnit}, {0.5f, 0, 0, 0, kUnit}, false},
    {"UnequalRadiiOverlap", {0, 0, 0, 0, kUnit}, {0, 2.5f, 0, 0, 28.274334f}, true},
    // Both at rest on the y axis: the x points -0.5 and -1.5 differ by the unequal shifts.
    {"UnequalRadiiShiftSeparates", {0, 0, 0, 0, kUnit}, {0, 7.9f, 0, 0, 28.274334f}, false},
    {"MasslessAtOnePoint", {1, 1, 0, 0, 0}, {1, 1, 0, 0, 0}, true},
    {"MasslessApart", {0, 0, 0, 0, 0}, {1, 0, 0, 0, 0}, false},
    {"MasslessCrossingIsBeyondCutOff", {2, 0, 4, 0, 0}, {0, 0, 0, 0, 0}, false},
};

class CollisionExamples : public ::testing::TestWithParam<CollisionCase> {};

TEST_P(CollisionExamples, GiveTheResultInBothOrders) {
  const CollisionCase& c = GetParam();
  const World w = MakeWorld({c.i, c.j});
  EXPECT_EQ(c.expected, CheckCollision(w, 0, 1));
  EXPECT_EQ(c.expected, CheckCollision(w, 1, 0));
}

INSTANTIATE_TEST_SUITE_P(Table, CollisionExamples, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return info.param.name; });

TEST(Collision, RadiusIsThatOfADiscOfTheMass) {
  EXPECT_NEAR(1.0, Radius(kUnit), 1e-7);
  EXPECT_NEAR(3.0, Radius(28.274334f), 1e-7);
  EXPECT_EQ(0.0, Radius(0));
}

// Random pairs close enough to reach every stage, with random velocities and masses.
TEST(CollisionProperty, IsSymmetricOnRandomPairs) {
  std::mt19937 gen(20240601);
  std::uniform_real_distribution<float> pos(0, 12), vel(-6, 6), mass(0, 5);
  int hits = 0;
  int misses = 0;
  for (int n = 0; n < 20000; ++n) {
    const World w = MakeWorld({{pos(gen), pos(gen), vel(gen), vel(gen), mass(gen)},
                               {pos(gen), pos(gen), vel(gen), vel(gen), mass(gen)}});
    const bool forward = CheckCollision(w, 0, 1);
    ASSERT_EQ(forward, CheckCollision(w, 1, 0)) << "pair " << n;
    (forward ? hits : misses) += 1;
  }
  // Both outcomes must be common, or the property says nothing.
  EXPECT_GT(hits, 1000);
  EXPECT_GT(misses, 1000);
}

}  // namespace
}  // namespace sim
