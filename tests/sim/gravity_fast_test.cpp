// The fast gravity against the scalar reference: every AX and AY bit for bit, on random
// populations of awkward sizes, under every combination of the settings that change the
// arithmetic, on each kernel and at several thread counts.

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "sim/gravity.h"
#include "sim/numeric.h"
#include "sim_test_support.h"
#include "tests/support/refusing_starter.h"

namespace sim {
namespace {

using test::Bits;

// How coordinates and masses are drawn: each kind stresses another part of the arithmetic.
enum class Kind {
  Spread,     // a full-HD surface, masses as spawned
  Crowded,    // few distinct points: coincident particles (d = 0), masses of 0 and tiny ones
  Extreme,    // coordinates and masses near the ends of the single range: steps that overflow
  Mixed,      // every one of the above in one population, and phases of many values
};

std::string KindName(Kind k) {
  switch (k) {
    case Kind::Spread: return "Spread";
    case Kind::Crowded: return "Crowded";
    case Kind::Extreme: return "Extreme";
    case Kind::Mixed: return "Mixed";
  }
  return "?";
}

class Population {
 public:
  Population(Kind kind, std::uint32_t seed) : kind_(kind), rng_(seed) {}

  World Make(int count, std::int16_t phases) {
    World w;
    w.S.ParticleMax = static_cast<std::int16_t>(count - 1);
    // Two stale slots above the live bound: they must neither pull nor be written.
    for (int i = 0; i < count + 2; ++i) {
      Particle p;
      p.X = Coordinate(w, 1920);
      p.Y = Coordinate(w, 1080);
      p.Mass = Mass();
      p.GravityPhase = static_cast<std::int16_t>(1 + Uniform(phases));
      p.AX = 77;
      p.AY = -77;
      w.Particles.push_back(p);
    }
    return w;
  }

 private:
  int Uniform(int n) { return static_cast<int>(rng_() % static_cast<std::uint32_t>(n)); }
  float Unit() { return std::uniform_real_distribution<float>(0, 1)(rng_); }
  float Signed(float magnitude) { return Uniform(2) ? magnitude : -magnitude; }
  // A magnitude spread evenly over the exponents from 2^lo to 2^hi.
  float LogUniform(int lo, int hi) {
    return std::ldexp(1.0f + Unit(), lo + Uniform(hi - lo + 1));
  }

  float Coordinate(const World& w, float extent) {
    const int choice = kind_ == Kind::Spread ? 0 : kind_ == Kind::Crowded ? 1 + Uniform(2)
                     : kind_ == Kind::Extreme ? 3 + Uniform(3) : Uniform(6);
    switch (choice) {
      case 0: return Unit() * extent;
      case 1: return static_cast<float>(Uniform(3));  // few points: many exact duplicates
      case 2: {
        // The coordinate of an earlier particle, or very close to it.
        if (w.Particles.empty()) return 0;
        const Particle& q = w.Particles[static_cast<std::size_t>(Uniform(static_cast<int>(w.Particles.size())))];
        const float c = Uniform(2) ? q.X : q.Y;
        return Uniform(2) ? c : std::nextafter(c, std::numeric_limits<float>::infinity());
      }
      case 3: return Signed(LogUniform(120, 127));  // differences overflow a single
      case 4: return Signed(LogUniform(-149, -120));  // subnormal offsets
      default: return Signed(LogUniform(20, 60));  // the view terms of the wrap step round
    }
  }

  float Mass() {
    const int choice = kind_ == Kind::Spread ? 0 : kind_ == Kind::Crowded ? Uniform(3)
                     : kind_ == Kind::Extreme ? 3 + Uniform(2) : Uniform(5);
    switch (choice) {
      case 0: return Unit() * 5;
      case 1: return 0;  // a massless pulled particle gets nothing, a massless puller gives 0
      case 2: return LogUniform(-149, -126);  // tiny: ratios beyond the single range
      case 3: return LogUniform(100, 127);  // huge: ratio x 4 overflows with the wrap
      default: return LogUniform(-30, 30);
    }
  }

  Kind kind_;
  std::mt19937 rng_;
};

struct Settings {
  std::int16_t wrap;
  std::int16_t lineUp;
  std::int16_t phases;
  std::int32_t viewWidth;
  std::int32_t viewHeight;
};

// Every combination of WrapScreen, LineUp and gravity phases; the views include sizes whose
// terms round against large coordinates.
const Settings kSettings[] = {
    {0, 0, 1, 1920, 1080},    {0, 0, 3, 1920, 1080},  {0, 1, 1, 1920, 1080},
    {0, -1, 3, 1920, 1080},   {-1, 0, 1, 1920, 1080}, {-1, 0, 3, 800, 600},
    {1, 1, 1, 0, 0},          {-1, -1, 3, 1920, 1080},
    {-1, 0, 2, 2147483647, -2147483647 - 1},
};

// Around the edges of a block (8 particles), of the shared visit's default band (4 blocks, 32
// particles) and of its progress reports (every 8 column blocks, 64 particles).
const int kSizes[] = {1, 2, 3, 7, 8, 9, 15, 16, 17, 31, 32, 33, 63, 64, 65, 100, 257, 1001};

// Runs both on copies of w and compares every slot's AX and AY bit for bit.
void ExpectSameAsReference(const World& w, std::int32_t viewWidth, std::int32_t viewHeight) {
  World expected = w;
  World actual = w;
  ComputeGravityReference(expected, viewWidth, viewHeight);
  ComputeGravity(actual, viewWidth, viewHeight);
  int mismatches = 0;
  for (std::size_t i = 0; i < w.Particles.size() && mismatches < 5; ++i) {
    const Particle& e = expected.Particles[i];
    const Particle& a = actual.Particles[i];
    if (Bits(e.AX) != Bits(a.AX) || Bits(e.AY) != Bits(a.AY)) {
      ++mismatches;
      ADD_FAILURE() << "particle " << i << " of " << w.S.ParticleMax + 1 << ": expected ("
                    << std::hexfloat << e.AX << ", " << e.AY << "), got (" << a.AX << ", "
                    << a.AY << ")" << std::defaultfloat;
    }
  }
}

// The settings a test forces, put back afterwards so that other tests see the defaults.
class FastGravity : public ::testing::TestWithParam<std::tuple<GravityPath, int, GravityPairs>> {
 protected:
  void SetUp() override {
    const auto [path, threads, pairs] = GetParam();
    SetGravityPairs(pairs);
    SetGravityPath(path);
    if (ActiveGravityPath() != path) GTEST_SKIP() << "the processor cannot run this kernel";
    SetGravityThreads(threads);
    // Threads at every size, so that parts of one block, or none, are exercised too.
    SetGravityParallelMinimum(0);
  }
  void TearDown() override {
    SetGravityPath(GravityPath::Auto);
    SetGravityPairs(GravityPairs::Auto);
    SetGravityBandBlocks(0);
    SetGravityThreads(0);
    SetGravityParallelMinimum(-1);
  }
};

TEST_P(FastGravity, MatchesTheReferenceBitForBit) {
  std::uint32_t seed = 1;
  for (Kind kind : {Kind::Spread, Kind::Crowded, Kind::Extreme, Kind::Mixed}) {
    for (const Settings& s : kSettings) {
      for (int count : kSizes) {
        SCOPED_TRACE(KindName(kind) + " wrap " + std::to_string(s.wrap) + " lineUp " +
                     std::to_string(s.lineUp) + " phases " + std::to_string(s.phases) +
                     " view " + std::to_string(s.viewWidth) + "x" + std::to_string(s.viewHeight) +
                     " N " + std::to_string(count));
        World w = Population(kind, seed++).Make(count, s.phases);
        w.S.WrapScreen = s.wrap;
        w.S.LineUp = s.lineUp;
        ExpectSameAsReference(w, s.viewWidth, s.viewHeight);
        if (HasFailure()) return;
      }
    }
  }
}

TEST_P(FastGravity, LeavesEverythingButTheLiveAccelerationsAlone) {
  World w = Population(Kind::Mixed, 99).Make(37, 3);
  const World before = w;
  ComputeGravity(w, 1920, 1080);
  ASSERT_EQ(before.Particles.size(), w.Particles.size());
  for (std::size_t i = 0; i < w.Particles.size(); ++i) {
    Particle p = w.Particles[i];
    if (i <= 36) {
      p.AX = before.Particles[i].AX;
      p.AY = before.Particles[i].AY;
    }
    EXPECT_EQ(before.Particles[i], p) << "slot " << i;
  }
  EXPECT_EQ(before.S, w.S);
}

TEST_P(FastGravity, NegativeParticleMaxTouchesNothing) {
  World w = Population(Kind::Spread, 5).Make(3, 1);
  w.S.ParticleMax = -1;
  const World before = w;
  ComputeGravity(w, 1920, 1080);
  EXPECT_EQ(before.Particles, w.Particles);
}

// Pulls too small for a single leave -0 in the accumulator. The pairs that follow are all
// skipped: j = i, a coincident particle (d = 0) and one so heavy that the ratio overflows. Each
// must keep the -0 (adding 0 instead would give +0). The slot of the pulled particle moves
// through the first two blocks, so the skipped j = i falls in every lane.
TEST_P(FastGravity, SkippedPairsKeepANegativeZero) {
  for (int pulledAt = 1; pulledAt <= 9; ++pulledAt) {
    SCOPED_TRACE("pulled particle in slot " + std::to_string(pulledAt));
    World w;
    w.S.ParticleMax = static_cast<std::int16_t>(pulledAt + 2);
    for (int i = 0; i <= pulledAt + 2; ++i) {
      Particle p;
      p.GravityPhase = 1;
      if (i < pulledAt) {
        p.X = -1e30f;  // far to the left and light: each pull rounds to -0
        p.Mass = 1e-30f;
      } else if (i == pulledAt) {
        p.Mass = 1e-10f;
      } else if (i == pulledAt + 1) {
        p.Mass = 1;  // at the pulled particle's place
      } else {
        p.X = 5;
        p.Mass = 1e30f;  // ratio 1e40: beyond a single
      }
      w.Particles.push_back(p);
    }
    World expected = w;
    ComputeGravityReference(expected, 1920, 1080);
    ASSERT_EQ(Bits(-0.0f), Bits(expected.Particles[static_cast<std::size_t>(pulledAt)].AX));
    ExpectSameAsReference(w, 1920, 1080);
  }
}

// A step whose sum lies just above the largest single still rounds to it and counts; from the
// midpoint to 2^128 on it rounds to infinity and is skipped. Particle 0 is pulled first to the
// single below the largest (by particle 1), then by particle 2 with a pull of t.
TEST_P(FastGravity, StepsAtTheEdgeOfTheSingleRange) {
  const float below = std::nextafter(std::numeric_limits<float>::max(), 0.0f);
  struct Edge {
    float pullOf2;  // the term that particle 2 adds: its mass / 2
    float expected;
  } const edges[] = {
      {std::ldexp(1.25f, 104), std::numeric_limits<float>::max()},  // rounds down: fits
      {std::ldexp(1.5f, 104), below},                                // the midpoint: skipped
  };
  for (const Edge& e : edges) {
    World w = test::MakeWorld({{0, 0, 0, 0, 1}, {1, 0, 0, 0, below}, {2, 0, 0, 0, 2 * e.pullOf2}});
    World expected = w;
    ComputeGravityReference(expected, 1920, 1080);
    ASSERT_EQ(Bits(e.expected), Bits(expected.Particles[0].AX));
    ExpectSameAsReference(w, 1920, 1080);
  }
}

std::string PathName(GravityPath path) {
  return path == GravityPath::Avx512 ? "Avx512" : path == GravityPath::Avx2 ? "Avx2" : "Portable";
}

std::string ConfigName(
    const ::testing::TestParamInfo<std::tuple<GravityPath, int, GravityPairs>>& info) {
  const auto [path, threads, pairs] = info.param;
  const std::string p = PathName(path);
  const std::string v = pairs == GravityPairs::Shared ? "Shared" : "Ordered";
  return p + "_" + v + "_" +
         (threads == 0 ? std::string("AllThreads") : std::to_string(threads) + "Threads");
}

// 0 threads is the default: all the hardware offers; with shared pairs, 3 and 5 threads leave
// bands over at the end of every round of them.
INSTANTIATE_TEST_SUITE_P(Kernels, FastGravity,
                         ::testing::Combine(::testing::Values(GravityPath::Portable, GravityPath::Avx2, GravityPath::Avx512),
                                            ::testing::Values(1, 2, 3, 5, 0),
                                            ::testing::Values(GravityPairs::Ordered, GravityPairs::Shared)),
                         ConfigName);

// The shared visit on its own: its schedule, and the wrap's second roots.
class SharedPairs : public ::testing::TestWithParam<std::tuple<GravityPath, int>> {
 protected:
  void SetUp() override {
    const auto [path, threads] = GetParam();
    SetGravityPath(path);
    if (ActiveGravityPath() != path) GTEST_SKIP() << "the processor cannot run this kernel";
    SetGravityPairs(GravityPairs::Shared);
    SetGravityThreads(threads);
    SetGravityParallelMinimum(0);
  }
  void TearDown() override {
    SetGravityPath(GravityPath::Auto);
    SetGravityPairs(GravityPairs::Auto);
    SetGravityBandBlocks(0);
    SetGravityThreads(0);
    SetGravityParallelMinimum(-1);
  }
};

// The schedule changes with the band size and the threads (and with how the system shares the
// processors among them): none of it may change a bit. Bands of one to five blocks put the
// band edges, and the columns where one band waits for the one before, at every block.
TEST_P(SharedPairs, SameBitsForEveryBandSize) {
  std::uint32_t seed = 500;
  for (int band : {1, 2, 3, 5}) {
    SetGravityBandBlocks(band);
    for (const Settings& s : {kSettings[1], kSettings[3], kSettings[5], kSettings[7]}) {
      for (int count : {41, 80, 81, 239, 600}) {
        SCOPED_TRACE("band " + std::to_string(band) + " wrap " + std::to_string(s.wrap) +
                     " lineUp " + std::to_string(s.lineUp) + " N " + std::to_string(count));
        World w = Population(seed % 2 ? Kind::Mixed : Kind::Spread, seed).Make(count, s.phases);
        ++seed;
        w.S.WrapScreen = s.wrap;
        w.S.LineUp = s.lineUp;
        ExpectSameAsReference(w, s.viewWidth, s.viewHeight);
        if (HasFailure()) return;
      }
    }
  }
}

// With the wrap the two sides' offsets are three-term sums, and whether they agree in magnitude
// depends on the view: with a view of 0 x 0 each side's sums are the other's negated, so one
// root serves every pair; with a real view the sums round differently and many pairs need a
// second root. Both must give the reference's bits, and the count must tell them apart.
TEST_P(SharedPairs, WrapSumsThatAgreeShareTheRootAndTheOthersTakeTheirOwn) {
  struct View {
    std::int32_t width, height;
    bool agree;
  } const views[] = {{0, 0, true}, {1920, 1080, false}, {800, 600, false}};
  for (const View& v : views) {
    SCOPED_TRACE("view " + std::to_string(v.width) + "x" + std::to_string(v.height));
    World w = Population(Kind::Spread, 77).Make(203, 2);
    w.S.WrapScreen = True;
    ExpectSameAsReference(w, v.width, v.height);
    const GravityRootCount roots = LastGravityRootCount();
    // 203 particles in 26 blocks: every pair outside the 26 diagonal tiles is shared.
    EXPECT_EQ(203 * 202 / 2 - 25 * 28 - 3, roots.Pairs);
    if (v.agree) {
      EXPECT_EQ(0, roots.SecondRoots);
    } else {
      EXPECT_GT(roots.SecondRoots, roots.Pairs / 10);
      EXPECT_LT(roots.SecondRoots, roots.Pairs);
    }
  }
}

// The skipped steps and the range edge again (see the two tests above), with the particles
// that make them in different blocks, so that the pairs concerned fall in shared tiles and not
// in the diagonal ones: the unguarded tiles must hand these blocks to the guarded kernel.
TEST_P(SharedPairs, SkippedStepsAndTheRangeEdgeInSharedTiles) {
  for (int gap : {7, 8, 9, 17}) {
    SCOPED_TRACE("gap " + std::to_string(gap));
    // Every slot but three holds a far, light puller whose pull rounds to -0; the pulled
    // particle is followed by one at its place and one so heavy that the ratio overflows.
    const int pulled = gap, coincident = 2 * gap, heavy = 3 * gap;
    World w;
    w.S.ParticleMax = static_cast<std::int16_t>(heavy);
    for (int i = 0; i <= heavy; ++i) {
      Particle p;
      p.GravityPhase = 1;
      p.X = -1e30f;
      p.Mass = 1e-30f;
      if (i == pulled || i == coincident) {
        p.X = 0;
        p.Mass = i == pulled ? 1e-10f : 1;
      } else if (i == heavy) {
        p.X = 5;
        p.Mass = 1e30f;
      }
      w.Particles.push_back(p);
    }
    World expected = w;
    ComputeGravityReference(expected, 1920, 1080);
    ASSERT_EQ(Bits(-0.0f), Bits(expected.Particles[static_cast<std::size_t>(pulled)].AX));
    ExpectSameAsReference(w, 1920, 1080);

    // Particle 0 pulled to the single below the largest by one particle, then by another with
    // a pull that rounds down (fits) or reaches the midpoint (skipped); massless fillers pull
    // with exactly 0.
    const float below = std::nextafter(std::numeric_limits<float>::max(), 0.0f);
    const struct {
      float pull;
      float expected;
    } edges[] = {{std::ldexp(1.25f, 104), std::numeric_limits<float>::max()},
                 {std::ldexp(1.5f, 104), below}};
    for (const auto& e : edges) {
      World edge;
      edge.S.ParticleMax = static_cast<std::int16_t>(2 * gap);
      for (int i = 0; i <= 2 * gap; ++i) {
        Particle p;
        p.GravityPhase = 1;
        p.X = i == gap ? 1 : i == 2 * gap ? 2 : i == 0 ? 0 : 1000 + static_cast<float>(i);
        p.Mass = i == 0 ? 1 : i == gap ? below : i == 2 * gap ? 2 * e.pull : 0;
        edge.Particles.push_back(p);
      }
      World edgeExpected = edge;
      ComputeGravityReference(edgeExpected, 1920, 1080);
      ASSERT_EQ(Bits(e.expected), Bits(edgeExpected.Particles[0].AX));
      ExpectSameAsReference(edge, 1920, 1080);
    }
    if (HasFailure()) return;
  }
}

std::string SharedName(const ::testing::TestParamInfo<std::tuple<GravityPath, int>>& info) {
  const auto [path, threads] = info.param;
  return PathName(path) + "_" +
         (threads == 0 ? std::string("AllThreads") : std::to_string(threads) + "Threads");
}

INSTANTIATE_TEST_SUITE_P(Kernels, SharedPairs,
                         ::testing::Combine(::testing::Values(GravityPath::Portable, GravityPath::Avx2, GravityPath::Avx512),
                                            ::testing::Values(1, 2, 3, 0)),
                         SharedName);

// The mass ratio as a product: for singles a and b whose quotient is a normal single (or
// rounds to infinity), rounding a times the double nearest to 1 / b to double and then to
// single gives a / b rounded to single. Random pairs over every exponent, and pairs built to
// lie as near a midpoint between two singles as 24-bit mantissas allow, the case the
// argument's margin is about.
TEST(GravityRatioByProduct, GivesTheQuotientsBitsWhereverTheQuotientIsNormal) {
  std::mt19937_64 rng(20261225);
  const auto mantissa = [&] { return static_cast<std::uint32_t>((1u << 23) | (rng() & 0x7fffffu)); };
  const auto single = [](std::uint32_t m, int exponent) {
    return std::ldexp(static_cast<float>(m), exponent - 23);
  };
  const auto check = [](float a, float b, std::int64_t& checked) {
    const float quotient = a / b;
    if (!(std::fabs(quotient) >= std::numeric_limits<float>::min())) return;  // subnormal or 0
    const float product = static_cast<float>(static_cast<double>(a) * (1.0 / static_cast<double>(b)));
    ++checked;
    if (Bits(quotient) != Bits(product)) {
      ADD_FAILURE() << std::hexfloat << a << " / " << b << ": quotient " << quotient
                    << ", product " << product;
    }
  };
  std::int64_t checked = 0;
  // Mantissas that make awkward quotients: ones, powers of two, all ones, near-equal pairs.
  const std::uint32_t awkward[] = {1u << 23, (1u << 23) + 1, (1u << 24) - 1, (1u << 24) - 2,
                                   0xaaaaaau | (1u << 23), 0xc00001u, 0xffff01u, 0x800100u};
  for (std::uint32_t ma : awkward) {
    for (std::uint32_t mb : awkward) {
      for (int ea = -126; ea <= 127; ++ea) {
        for (int eb : {-126, -64, -1, 0, 1, 64, 127}) {
          check(single(ma, ea), single(mb, eb), checked);
          if (HasFailure()) return;
        }
      }
    }
  }
  for (int k = 0; k < 4000000; ++k) {
    const int ea = -126 + static_cast<int>(rng() % 254);
    const int eb = -126 + static_cast<int>(rng() % 254);
    const float sign = (rng() & 1) != 0 ? -1.0f : 1.0f;
    float a = 0, b = 0;
    if (k % 2 == 0) {
      a = single(mantissa(), ea);
      b = single(mantissa(), eb);
    } else {
      // a = A 2^ea with A the 24-bit integer nearest to M B / 2^25, M odd: A / B is within
      // about 2^-48 of itself from M / 2^25, a midpoint between two singles' mantissas.
      const std::uint64_t B = mantissa();
      const std::uint64_t M = (rng() % (1u << 24)) * 2 + 1 + (1u << 25);  // odd, in [2^25, 2^26)
      const std::uint64_t A = (M * B + (1u << 25)) >> 26;
      if (A < (1u << 23) || A >= (1u << 24)) continue;
      a = single(static_cast<std::uint32_t>(A), ea);
      b = single(static_cast<std::uint32_t>(B), eb);
    }
    check(sign * a, b, checked);
    if (HasFailure()) return;
  }
  EXPECT_GT(checked, 2500000);  // most pairs have a normal quotient
}

class GravityRatioRule : public ::testing::Test {
 protected:
  void TearDown() override {
    SetGravityPath(GravityPath::Auto);
    SetGravityPairs(GravityPairs::Auto);
    SetGravityThreads(0);
    SetGravityParallelMinimum(-1);
  }
};

// Where ComputeGravity forms the ratios as products: only when every live mass is a finite
// normal single and the largest is below 2^124 times the smallest (so that every ratio, and
// four times it, is a normal single). Populations on both sides of each edge of that rule, the
// extreme masses among ordinary ones, must give the reference's bits on every kernel, and the
// AVX-512 kernel must take the products exactly where the rule allows.
TEST_F(GravityRatioRule, ProductsExactlyWhereEveryRatioIsNormalAndTheSameBitsEitherSide) {
  const float tiny = std::numeric_limits<float>::min();
  const float largest = std::numeric_limits<float>::max();
  const auto below = [](float v) { return std::nextafter(v, 0.0f); };
  const struct Case {
    const char* name;
    float scale;                  // of the ordinary masses, which run from 1 to 5 times it
    std::vector<float> extremes;  // masses placed among the ordinary ones
    bool byProduct;
  } cases[] = {
      {"ordinary masses", 1, {}, true},
      {"negative masses among them", 1, {-3.0f, -0.5f}, true},
      {"a zero mass", 1, {0.0f}, false},
      {"a negative zero mass", 1, {-0.0f}, false},
      {"a subnormal mass", 1, {std::ldexp(1.0f, -130)}, false},
      {"the smallest normal, the largest just under 2^124 times it", 0x1p-10f,
       {tiny, below(0x1p-2f)}, true},
      {"the smallest normal, the largest 2^124 times it", 0x1p-10f, {tiny, 0x1p-2f}, false},
      {"an odd smallest, the largest just under 2^124 times it", 1,
       {0x1.8p-60f, below(0x1.8p64f)}, true},
      {"an odd smallest, the largest 2^124 times it", 1, {0x1.8p-60f, 0x1.8p64f}, false},
      {"the largest single, the smallest just over 2^-124 times it", 0x1p100f, {16.0f, largest}, true},
      {"the largest single, the smallest 2^-124 times it", 0x1p100f, {below(16.0f), largest}, false},
      {"an infinite mass", 1, {std::numeric_limits<float>::infinity()}, false},
      {"a NaN mass", 1, {std::numeric_limits<float>::quiet_NaN()}, false},
  };
  std::uint32_t seed = 900;
  for (const Case& c : cases) {
    for (GravityPath path : {GravityPath::Portable, GravityPath::Avx2, GravityPath::Avx512}) {
      SetGravityPath(path);
      if (ActiveGravityPath() != path) continue;
      for (GravityPairs pairs : {GravityPairs::Ordered, GravityPairs::Shared}) {
        SetGravityPairs(pairs);
        for (int threads : {1, 3}) {
          SetGravityThreads(threads);
          SetGravityParallelMinimum(0);
          for (const Settings& s : {kSettings[0], kSettings[3], kSettings[7]}) {
            for (int count : {9, 41}) {
              SCOPED_TRACE(std::string(c.name) + " on " + PathName(path) +
                           (pairs == GravityPairs::Shared ? " shared" : " ordered") + ", " +
                           std::to_string(threads) + " threads, wrap " + std::to_string(s.wrap) +
                           " lineUp " + std::to_string(s.lineUp) + " N " + std::to_string(count));
              std::mt19937 rng(seed);
              World w = Population(Kind::Spread, seed++).Make(count, s.phases);
              for (Particle& p : w.Particles) {
                p.Mass = c.scale * (1 + std::uniform_real_distribution<float>(0, 4)(rng));
              }
              // Distinct slots (count > 5), moving with the seed over the blocks' lanes.
              for (std::size_t k = 0; k < c.extremes.size(); ++k) {
                w.Particles[(seed + 5 * k) % static_cast<std::size_t>(count)].Mass = c.extremes[k];
              }
              w.S.WrapScreen = s.wrap;
              w.S.LineUp = s.lineUp;
              ExpectSameAsReference(w, s.viewWidth, s.viewHeight);
              EXPECT_EQ(path == GravityPath::Avx512 && c.byProduct, LastGravityRatioByProduct());
              if (HasFailure()) return;
            }
          }
        }
      }
    }
  }
}

TEST(GravitySettings, ThreadsDefaultToTheHardwareConcurrency) {
  SetGravityThreads(3);
  EXPECT_EQ(3, GravityThreads());
  SetGravityThreads(0);
  const unsigned hardware = std::thread::hardware_concurrency();
  EXPECT_EQ(hardware == 0 ? 1 : static_cast<int>(hardware), GravityThreads());
}

// A system that refuses threads after k workers: gravity goes on with the pool it got, to the
// reference's bits, and tells the shortfall once. The short pool is kept: the next frames ask
// the system for no thread again.
class GravityThreadsRefused : public ::testing::Test {
 protected:
  void SetUp() override {
    SetGravityThreads(8);
    SetGravityParallelMinimum(0);
  }
  void TearDown() override {
    SetGravityThreadStarter({});
    SetGravityThreads(0);
    SetGravityParallelMinimum(-1);
    SetGravityPairs(GravityPairs::Auto);
  }
};

// The shared pairs' bands are taken by the threads there are: with none started, the caller
// does every band alone, one after the other.
TEST_F(GravityThreadsRefused, SameBitsOnTheThreadsThatStartedAndTheShortfallToldOnce) {
  for (auto [workers, pairs] : {std::pair{0, GravityPairs::Ordered}, std::pair{1, GravityPairs::Ordered},
                                std::pair{4, GravityPairs::Ordered}, std::pair{0, GravityPairs::Shared},
                                std::pair{1, GravityPairs::Shared}, std::pair{4, GravityPairs::Shared}}) {
    SetGravityPairs(pairs);
    SCOPED_TRACE("workers started " + std::to_string(workers) +
                 (pairs == GravityPairs::Shared ? ", shared pairs" : ", ordered pairs"));
    testsupport::RefusingStarter refusing(workers);
    SetGravityThreadStarter(refusing);
    ASSERT_FALSE(TakeGravityThreadShortfall());
    for (int frame = 0; frame < 3; ++frame) {
      World w = Population(Kind::Mixed, static_cast<std::uint32_t>(40 + frame)).Make(1001, 3);
      ExpectSameAsReference(w, 1920, 1080);
      const auto shortfall = TakeGravityThreadShortfall();
      if (frame == 0) {
        ASSERT_TRUE(shortfall);
        EXPECT_EQ(workers + 1, shortfall->Started);
        EXPECT_EQ(8, shortfall->Requested);
        EXPECT_NE("", shortfall->Error);
      } else {
        EXPECT_FALSE(shortfall) << "told again at frame " << frame;
      }
    }
    EXPECT_EQ(workers, refusing.Started());
  }
}

// Auto takes the widest kernel the processor runs; a forced kernel that cannot run falls back
// to the next narrower one, never to a wider one.
TEST(GravitySettings, AutoChoosesTheWidestKernelTheProcessorHas) {
#if defined(__x86_64__) && defined(__GNUC__)
  const bool avx2 = __builtin_cpu_supports("avx2");
  const bool avx512 = avx2 && __builtin_cpu_supports("avx512f");
#else
  const bool avx2 = false;
  const bool avx512 = false;
#endif
  const GravityPath widest = avx512 ? GravityPath::Avx512 : avx2 ? GravityPath::Avx2 : GravityPath::Portable;
  const struct {
    GravityPath asked, expected;
  } cases[] = {
      {GravityPath::Auto, widest},
      {GravityPath::Avx512, widest},
      {GravityPath::Avx2, avx2 ? GravityPath::Avx2 : GravityPath::Portable},
      {GravityPath::Portable, GravityPath::Portable},
  };
  for (const auto& c : cases) {
    SetGravityPath(c.asked);
    EXPECT_EQ(PathName(c.expected), PathName(ActiveGravityPath())) << "asked " << PathName(c.asked);
  }
  SetGravityPath(GravityPath::Auto);
}

}  // namespace
}  // namespace sim
