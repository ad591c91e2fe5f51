/*
 * Checks that ParsePopulation restores what DumpState wrote, fills in what the input leaves out,
 * and throws an InputError naming the problem for bad input. The first test sends a hand-built
 * state through both functions and compares floats by bit pattern; the others feed JSON text
 * directly.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>

#include "tools/population_json.h"

namespace {

TEST(PopulationJson, DumpReadsBackBitForBit) {
  app::RunState st;
  // The highest index, not a count: 1 goes with the two particles stored below.
  st.W.S.ParticleMax = 1;
  st.W.S.TailMax = 1;
  sim::Particle a;
  a.X = 0.1f;
  // The largest float below 1000, which a dump with too few digits would read back as 1000.
  a.Y = std::nextafter(1000.0f, 0.0f);
  a.AX = -std::numeric_limits<float>::denorm_min();
  a.AY = -0.0f;
  a.VX = 3.4028235e38f;
  a.VY = 1e-38f;
  a.Red = 256;
  a.Green = -32768;
  a.Blue = 32767;
  a.Mass = 4.9999995f;
  a.Trail = {{1.5f, -2.25f}, {0.3f, 7e-45f}};
  a.GravityPhase = 2;
  a.CollisionPhase = -3;
  sim::Particle b = a;
  b.X = 123456.78f;
  b.Trail = {{0, 0}, {0, 0}};
  st.W.Particles = {a, b};
  render::Canvas window(4, 3);
  std::vector<bool> hasTrail;
  const auto back = tools::ParsePopulation(tools::DumpState(st, window), hasTrail);
  ASSERT_EQ(back.size(), 2u);
  EXPECT_EQ(hasTrail, (std::vector<bool>{true, true}));
  for (std::size_t i = 0; i < 2; ++i) {
    const sim::Particle& p = st.W.Particles[i];
    const sim::Particle& q = back[i];
    for (auto [x, y] : {std::pair{p.X, q.X}, {p.Y, q.Y}, {p.AX, q.AX}, {p.AY, q.AY}, {p.VX, q.VX},
                        {p.VY, q.VY}, {p.Mass, q.Mass}, {p.Trail[1].Y, q.Trail[1].Y}}) {
      // Compared as bits because -0.0f == 0.0f holds, so a lost sign on AY would pass an ordinary
      // float comparison.
      EXPECT_EQ(std::bit_cast<std::uint32_t>(x), std::bit_cast<std::uint32_t>(y)) << x;
    }
    EXPECT_TRUE(p == q);
  }
}

TEST(PopulationJson, MissingFieldsAreZeroAndTrailIsMarkedMissing) {
  std::vector<bool> hasTrail;
  const auto ps = tools::ParsePopulation(R"([{"X": 5}, {}])", hasTrail);
  ASSERT_EQ(ps.size(), 2u);
  EXPECT_EQ(ps[0].X, 5.0f);
  EXPECT_EQ(ps[0].Mass, 0.0f);
  EXPECT_EQ(ps[1].Red, 0);
  EXPECT_EQ(hasTrail, (std::vector<bool>{false, false}));
}

TEST(PopulationJson, BadInputIsNamed) {
  struct Case {
    const char* text;
    const char* message;
  } cases[] = {
      {"[", "malformed JSON"},
      {"{}", "no \"Particles\""},
      {"5", "must be an array"},
      {"[5]", "particle 0 must be an object"},
      {R"([{"Red": 1.5}])", "Red must be a whole number"},
      {R"([{"Red": 40000}])", "Red must lie within"},
      {R"([{"X": 1e300}])", "single-precision range"},
      {R"([{"X": null}])", "X must be a number"},
      {R"([{"Trail": [[1]]}])", "[X, Y] pair"},
      {R"([{"Trail": 3}])", "Trail must be an array"},
      {R"([{"Colour": 3}])", "unknown field \"Colour\""},
  };
  // Each message is a fragment to be found in the error's text. 1e300, for example, is a valid
  // double but too large for a float.
  for (const Case& c : cases) {
    std::vector<bool> hasTrail;
    try {
      tools::ParsePopulation(c.text, hasTrail);
      ADD_FAILURE() << c.text << " was accepted";
    } catch (const tools::InputError& e) {
      EXPECT_NE(e.Message.find(c.message), std::string::npos) << c.text << ": " << e.Message;
    }
  }
}

}  // namespace
