// The grid merging pass against the scalar pass: on random crowded and spread populations the
// same particle arrays (stale slots included), the same ParticleMax, and at every event pump
// the same state, so the merges reported, the pumps and their order among the merges agree as
// well.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "sim/collision.h"
#include "sim/merge.h"
#include "sim/numeric.h"
#include "sim_test_support.h"

namespace sim {
namespace {

// One pass object for every pass of this file, as a run keeps one from frame to frame: what a
// pass over another population left in its grid must not change what the next pass merges.
void MergeCollisions(World& w, const MergeObserver& merged, platform::EventPump& pump) {
  static Merging merging;
  merging.MergeCollisions(w, merged, pump);
}

using test::Bits;

// What one pump sees: the live bound, the merges reported since the last pump, and a digest of
// the live particles.
struct PumpRecord {
  int particleMax;
  int merges;
  std::uint64_t digest;
  friend bool operator==(const PumpRecord&, const PumpRecord&) = default;
};

std::uint64_t Digest(const World& w) {
  std::uint64_t h = 0xcbf29ce484222325ULL;
  auto add = [&h](std::uint32_t v) {
    h ^= v;
    h *= 0x100000001b3ULL;
  };
  for (int i = 0; i <= w.S.ParticleMax; ++i) {
    const Particle& p = w.Particles[static_cast<std::size_t>(i)];
    add(Bits(p.X));
    add(Bits(p.Y));
    add(Bits(p.VX));
    add(Bits(p.Mass));
    add(static_cast<std::uint16_t>(p.Red));
  }
  return h;
}

struct PassResult {
  World w;
  std::vector<PumpRecord> pumps;
  int mergesAfterTheLastPump;
};

template <void (*Pass)(World&, const MergeObserver&, platform::EventPump&)>
PassResult RunPass(const World& start) {
  PassResult r{start, {}, 0};
  int merges = 0;
  test::CountingPump pump;
  pump.probe = [&] {
    r.pumps.push_back(PumpRecord{r.w.S.ParticleMax, merges, Digest(r.w)});
    merges = 0;
  };
  Pass(r.w, [&] { ++merges; }, pump);
  r.mergesAfterTheLastPump = merges;
  return r;
}

// Every field of every slot, bit for bit (NaN positions included).
void ExpectSameParticles(const World& expected, const World& actual) {
  ASSERT_EQ(expected.Particles.size(), actual.Particles.size());
  int reported = 0;
  for (std::size_t i = 0; i < expected.Particles.size() && reported < 5; ++i) {
    const Particle& e = expected.Particles[i];
    const Particle& a = actual.Particles[i];
    const bool same =
        Bits(e.X) == Bits(a.X) && Bits(e.Y) == Bits(a.Y) && Bits(e.AX) == Bits(a.AX) &&
        Bits(e.AY) == Bits(a.AY) && Bits(e.VX) == Bits(a.VX) && Bits(e.VY) == Bits(a.VY) &&
        Bits(e.Mass) == Bits(a.Mass) && e.Red == a.Red && e.Green == a.Green &&
        e.Blue == a.Blue && e.GravityPhase == a.GravityPhase &&
        e.CollisionPhase == a.CollisionPhase && e.Trail == a.Trail;
    if (!same) {
      ++reported;
      ADD_FAILURE() << "slot " << i << " differs: expected mass " << e.Mass << " at (" << e.X
                    << ", " << e.Y << "), got mass " << a.Mass << " at (" << a.X << ", " << a.Y
                    << ")";
    }
  }
}

enum class Layout {
  Crowded,   // a box so small that most particles touch: long chains of merges
  Spread,    // the full-HD surface: few merges, the pairs far apart
  Clusters,  // tight clusters, coincident and massless particles, a few heavy ones
  Wild,      // clusters plus positions that no grid can place: infinite, NaN, near 3e38
};

std::string LayoutName(Layout l) {
  switch (l) {
    case Layout::Crowded: return "Crowded";
    case Layout::Spread: return "Spread";
    case Layout::Clusters: return "Clusters";
    case Layout::Wild: return "Wild";
  }
  return "?";
}

World MakePopulation(Layout layout, int count, std::int16_t phases, std::int16_t tailMax,
                     std::uint32_t seed) {
  std::mt19937 rng(seed);
  auto unit = [&] { return std::uniform_real_distribution<float>(0, 1)(rng); };
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<std::uint32_t>(n)); };
  World w;
  w.S.Collisions = True;
  w.S.TailMax = tailMax;
  w.S.ParticleMax = static_cast<std::int16_t>(count - 1);
  const float box = layout == Layout::Crowded ? 2.0f * std::sqrt(static_cast<float>(count)) + 4
                                              : 1920.0f;
  float clusterX[6], clusterY[6];
  for (int c = 0; c < 6; ++c) {
    clusterX[c] = unit() * 1920;
    clusterY[c] = unit() * 1080;
  }
  // One stale slot above the live bound, which neither pass may read or write.
  for (int i = 0; i < count + 1; ++i) {
    Particle p;
    if (layout == Layout::Crowded || layout == Layout::Spread) {
      p.X = unit() * box;
      p.Y = unit() * (layout == Layout::Spread ? 1080.0f : box);
      p.Mass = unit() * 5;
    } else {
      const int c = pick(6);
      p.X = clusterX[c] + (unit() - 0.5f) * 8;
      p.Y = clusterY[c] + (unit() - 0.5f) * 8;
      p.Mass = unit() * 5;
      const int odd = pick(20);
      if (odd == 0) p.Mass = 0;
      if (odd == 1) p.Mass = 50 + unit() * 250;  // a radius far beyond the cells' size
      if (odd == 2 && i > 0) {
        p.X = w.Particles.back().X;  // coincident with the previous particle
        p.Y = w.Particles.back().Y;
      }
      if (layout == Layout::Wild) {
        const float inf = std::numeric_limits<float>::infinity();
        if (odd == 3) p.X = pick(2) ? inf : -inf;
        if (odd == 4) p.Y = std::numeric_limits<float>::quiet_NaN();
        if (odd == 5) p.X = std::ldexp(1.0f + unit(), 127) * (pick(2) ? 1 : -1);
        // No finite radius: the collision test's cut-off cannot reject such a particle. (An
        // infinite or huge mass would do the same, but its pause after a merge never ends.)
        if (odd == 6) p.Mass = std::numeric_limits<float>::quiet_NaN();
        if (odd == 7) p.Mass = -1;
        if (odd == 8) p.X = clusterX[0] + std::ldexp(unit(), -140);
      }
    }
    p.VX = (unit() - 0.5f) * 6;
    p.VY = (unit() - 0.5f) * 6;
    p.Red = static_cast<std::int16_t>(128 + pick(129));
    p.Green = static_cast<std::int16_t>(128 + pick(129));
    p.Blue = static_cast<std::int16_t>(128 + pick(129));
    p.GravityPhase = static_cast<std::int16_t>(1 + pick(3));
    p.CollisionPhase = static_cast<std::int16_t>(1 + pick(phases));
    p.Trail.resize(tailMax < 0 ? 0 : static_cast<std::size_t>(tailMax) + 1);
    for (TrailPoint& t : p.Trail) t = TrailPoint{unit() * 100, unit() * 100};
    w.Particles.push_back(p);
  }
  return w;
}

struct MergeCase {
  Layout layout;
  int count;
  std::int16_t phases;
  std::int16_t tailMax;
};

const MergeCase kCases[] = {
    {Layout::Crowded, 2, 1, 0},     {Layout::Crowded, 3, 1, 5},    {Layout::Crowded, 10, 1, -1},
    {Layout::Crowded, 100, 1, 5},   {Layout::Crowded, 100, 2, 0},  {Layout::Crowded, 1000, 1, 3},
    {Layout::Crowded, 1000, 3, 1},  {Layout::Spread, 100, 1, 0},   {Layout::Spread, 2000, 1, 2},
    {Layout::Spread, 2000, 2, -1},  {Layout::Clusters, 50, 1, 4},  {Layout::Clusters, 500, 1, 0},
    {Layout::Clusters, 500, 2, 6},  {Layout::Wild, 40, 1, 1},      {Layout::Wild, 400, 1, 0},
    {Layout::Wild, 400, 2, 2},
};

TEST(FastMerge, MergesExactlyAsTheScalarPass) {
  std::uint32_t seed = 7;
  for (const MergeCase& c : kCases) {
    for (int repeat = 0; repeat < 3; ++repeat) {
      SCOPED_TRACE(LayoutName(c.layout) + " N " + std::to_string(c.count) + " phases " +
                   std::to_string(c.phases) + " TailMax " + std::to_string(c.tailMax) +
                   " seed " + std::to_string(seed));
      const World start = MakePopulation(c.layout, c.count, c.phases, c.tailMax, seed++);
      const PassResult expected = RunPass<MergeCollisionsReference>(start);
      const PassResult actual = RunPass<MergeCollisions>(start);
      EXPECT_EQ(expected.w.S.ParticleMax, actual.w.S.ParticleMax);
      ExpectSameParticles(expected.w, actual.w);
      EXPECT_EQ(expected.pumps.size(), actual.pumps.size());
      EXPECT_TRUE(expected.pumps == actual.pumps) << "the pumps saw different states";
      EXPECT_EQ(expected.mergesAfterTheLastPump, actual.mergesAfterTheLastPump);
      if (HasFailure()) return;
    }
  }
}

// The populations above must really merge (else the comparison proves little): a crowded box
// of 1000 loses most of its particles, and the wild one still merges among its clusters.
TEST(FastMerge, TheComparedPopulationsMerge) {
  const PassResult crowded = RunPass<MergeCollisions>(MakePopulation(Layout::Crowded, 1000, 1, 0, 1));
  EXPECT_LT(crowded.w.S.ParticleMax, 500);
  const PassResult wild = RunPass<MergeCollisions>(MakePopulation(Layout::Wild, 400, 1, 0, 2));
  EXPECT_LT(wild.w.S.ParticleMax, 300);
}

// A partner just inside the cut-off of two radius sums is found however far the cells are
// from the origin, where the grid's arithmetic rounds the most: at x near 2^23 a single's
// step is 1, and the swept test still accepts the pair.
TEST(FastMerge, FindsAPartnerAtTheCutOffFarFromTheOrigin) {
  for (float origin : {0.0f, 1000.0f, std::ldexp(1.0f, 23), std::ldexp(1.0f, 40), -std::ldexp(1.0f, 60)}) {
    SCOPED_TRACE("origin " + std::to_string(origin));
    // A moving particle whose swept box reaches a resting one 3.9 units off (cut-off 4): the
    // rest of the population lies far away, so the pair's cells are the grid's extremes.
    World w = test::MakeWorld({{origin, 0, 4, 0, 3.1415927f},
                               {origin + 3.9f, 0, 0, 0, 3.1415927f},
                               {origin + 500000.0f, 9000, 0, 0, 1},
                               {origin - 700000.0f, -9000, 0, 0, 1}});
    w.S.Collisions = True;
    const PassResult expected = RunPass<MergeCollisionsReference>(w);
    const PassResult actual = RunPass<MergeCollisions>(w);
    EXPECT_EQ(expected.w.S.ParticleMax, actual.w.S.ParticleMax);
    ExpectSameParticles(expected.w, actual.w);
    EXPECT_TRUE(expected.pumps == actual.pumps);
  }
}

// Particle 0 absorbs thirteen unit particles piled on it (each one moved into slot 1 as the
// last live slot) before slot 13's particle, 4.5 away, comes to slot 1. By then 0's radius is
// about 3.7, so the pair overlaps, though 4.5 is beyond any reach of the radii at the start.
TEST(FastMerge, AGrownParticleReachesFartherThanAnyAtTheStart) {
  constexpr float kUnit = 3.1415927f;  // radius 1
  std::vector<test::P> ps(26, test::P{0, 0, 0, 0, kUnit});
  ps[13].X = 4.5f;
  World w = test::MakeWorld({});
  for (const test::P& q : ps) {
    World one = test::MakeWorld({q});
    w.Particles.push_back(one.Particles[0]);
  }
  w.S.ParticleMax = 25;
  w.S.Collisions = True;
  const PassResult expected = RunPass<MergeCollisionsReference>(w);
  ASSERT_EQ(0, expected.w.S.ParticleMax);
  const PassResult actual = RunPass<MergeCollisions>(w);
  EXPECT_EQ(expected.w.S.ParticleMax, actual.w.S.ParticleMax);
  ExpectSameParticles(expected.w, actual.w);
  EXPECT_TRUE(expected.pumps == actual.pumps);
}

// The offset X(j) - X(i) lies a hair above the cut-off c = 2 (r_i + r_j), but rounded to a
// single it is at most c: the collision test does not cut the pair off, and j's swept box
// makes it accept the pair. A grid that compared the exact offset with c would miss it.
TEST(FastMerge, FindsAPartnerThatOnlyRoundingBringsWithinTheCutOff) {
  int built = 0;
  for (float m = 1; m < 5 && built < 4; m += 0.0625f) {
    const double r = Radius(m);
    const double c = 2 * (r + r);
    float xj = static_cast<float>(c);
    if (xj > c) xj = std::nextafter(xj, 0.0f);
    const double halfStep = (static_cast<double>(std::nextafter(xj, 8.0f)) - xj) / 2;
    const float xi = -static_cast<float>(c - xj + 0x1p-40);
    if (!(static_cast<double>(xj) - xi > c + 0x1p-45 && -static_cast<double>(xi) < halfStep)) continue;
    World w = test::MakeWorld({{xi, 0, 0, 0, m}, {xj, 0, 5, 0, m}});
    w.S.Collisions = True;
    ASSERT_TRUE(CheckCollision(w, 0, 1)) << "mass " << m;
    const PassResult expected = RunPass<MergeCollisionsReference>(w);
    const PassResult actual = RunPass<MergeCollisions>(w);
    EXPECT_EQ(0, actual.w.S.ParticleMax) << "mass " << m;
    ExpectSameParticles(expected.w, actual.w);
    ++built;
  }
  EXPECT_GT(built, 0) << "no mass gave such a pair";
}

}  // namespace
}  // namespace sim
