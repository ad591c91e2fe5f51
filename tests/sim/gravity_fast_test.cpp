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
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "core/thread_pool.h"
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

// Around the edges of a block (8 particles), of the pairs of blocks that the AVX-512 block
// kernel takes together (16), of the default band when each pair is visited once (4 blocks,
// 32 particles) and of its progress reports (every 8 column blocks, 64 particles).
const int kSizes[] = {1, 2, 3, 7, 8, 9, 15, 16, 17, 31, 32, 33, 63, 64, 65, 100, 257, 1001};

// Runs both on copies of w and compares every slot's AX and AY bit for bit.
void ExpectSameAsReference(Gravity& gravity, core::ThreadPool& workers, const World& w,
                           std::int32_t viewWidth, std::int32_t viewHeight) {
  World expected = w;
  World actual = w;
  ComputeGravityReference(expected, viewWidth, viewHeight);
  gravity.Compute(actual, workers, viewWidth, viewHeight);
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

// A Gravity with threads at every size (so that parts of one block, or none, are exercised
// too) and a pool of the given threads, 0: as many as the machine's processors.
class EngineOnThreads {
 protected:
  // False when the processor cannot run the kernel.
  bool Make(GravityPath path, int threads, GravityPairs pairs, int bandBlocks = 0) {
    gravity = Gravity(GravityOptions{path, pairs, bandBlocks, 0});
    if (!workers) workers = std::make_unique<core::ThreadPool>(core::ThreadsForProcessors(threads));
    return gravity.ActivePath() == path;
  }
  void ExpectSame(const World& w, std::int32_t viewWidth, std::int32_t viewHeight) {
    ExpectSameAsReference(gravity, *workers, w, viewWidth, viewHeight);
  }
  Gravity gravity;
  std::unique_ptr<core::ThreadPool> workers;
};

class FastGravity : public ::testing::TestWithParam<std::tuple<GravityPath, int, GravityPairs>>,
                    protected EngineOnThreads {
 protected:
  void SetUp() override {
    const auto [path, threads, pairs] = GetParam();
    if (!Make(path, threads, pairs)) GTEST_SKIP() << "the processor cannot run this kernel";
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
        ExpectSame(w, s.viewWidth, s.viewHeight);
        if (HasFailure()) return;
      }
    }
  }
}

TEST_P(FastGravity, LeavesEverythingButTheLiveAccelerationsAlone) {
  World w = Population(Kind::Mixed, 99).Make(37, 3);
  const World before = w;
  gravity.Compute(w, *workers, 1920, 1080);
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
  gravity.Compute(w, *workers, 1920, 1080);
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
    ExpectSame(w, 1920, 1080);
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
    ExpectSame(w, 1920, 1080);
  }
}

std::string PathName(GravityPath path) {
  return path == GravityPath::Avx512 ? "Avx512"
         : path == GravityPath::Avx2 ? "Avx2"
         : path == GravityPath::Neon ? "Neon"
                                     : "Portable";
}

std::string ConfigName(
    const ::testing::TestParamInfo<std::tuple<GravityPath, int, GravityPairs>>& info) {
  const auto [path, threads, pairs] = info.param;
  const std::string p = PathName(path);
  const std::string v = pairs == GravityPairs::OneRootPerPair ? "OneRootPerPair" : "Ordered";
  return p + "_" + v + "_" +
         (threads == 0 ? std::string("AllThreads") : std::to_string(threads) + "Threads");
}

// 0 threads: as many as the hardware offers; with one root per pair, 3 and 5 threads leave
// bands over at the end of every round of them.
INSTANTIATE_TEST_SUITE_P(Kernels, FastGravity,
                         ::testing::Combine(::testing::Values(GravityPath::Portable, GravityPath::Avx2, GravityPath::Avx512, GravityPath::Neon),
                                            ::testing::Values(1, 2, 3, 5, 0),
                                            ::testing::Values(GravityPairs::Ordered, GravityPairs::OneRootPerPair)),
                         ConfigName);

// The visit of each pair once on its own: its schedule, and the wrap's second roots.
class OneRootPerPair : public ::testing::TestWithParam<std::tuple<GravityPath, int>>,
                       protected EngineOnThreads {
 protected:
  void SetUp() override {
    const auto [path, threads] = GetParam();
    if (!Make(path, threads, GravityPairs::OneRootPerPair)) GTEST_SKIP() << "the processor cannot run this kernel";
  }
};

// The schedule changes with the band size and the threads (and with how the system shares the
// processors among them): none of it may change a bit. Bands of one to five blocks put the
// band edges, and the columns where one band waits for the one before, at every block.
TEST_P(OneRootPerPair, SameBitsForEveryBandSize) {
  std::uint32_t seed = 500;
  for (int band : {1, 2, 3, 5}) {
    Make(std::get<0>(GetParam()), std::get<1>(GetParam()), GravityPairs::OneRootPerPair, band);
    for (const Settings& s : {kSettings[1], kSettings[3], kSettings[5], kSettings[7]}) {
      for (int count : {41, 80, 81, 239, 600}) {
        SCOPED_TRACE("band " + std::to_string(band) + " wrap " + std::to_string(s.wrap) +
                     " lineUp " + std::to_string(s.lineUp) + " N " + std::to_string(count));
        World w = Population(seed % 2 ? Kind::Mixed : Kind::Spread, seed).Make(count, s.phases);
        ++seed;
        w.S.WrapScreen = s.wrap;
        w.S.LineUp = s.lineUp;
        ExpectSame(w, s.viewWidth, s.viewHeight);
        if (HasFailure()) return;
      }
    }
  }
}

// With the wrap the two sides' offsets are three-term sums, and whether they agree in magnitude
// depends on the view: with a view of 0 x 0 each side's sums are the other's negated, so one
// root serves every pair; with a real view the sums round differently and many pairs need a
// second root. Both must give the reference's bits, and the count must tell them apart.
TEST_P(OneRootPerPair, WrapSumsThatAgreeShareTheRootAndTheOthersTakeTheirOwn) {
  struct View {
    std::int32_t width, height;
    bool agree;
  } const views[] = {{0, 0, true}, {1920, 1080, false}, {800, 600, false}};
  for (const View& v : views) {
    SCOPED_TRACE("view " + std::to_string(v.width) + "x" + std::to_string(v.height));
    World w = Population(Kind::Spread, 77).Make(203, 2);
    w.S.WrapScreen = True;
    ExpectSame(w, v.width, v.height);
    const GravityRootCount roots = gravity.LastRootCount();
    // 203 particles in 26 blocks: every pair outside the 26 diagonal tiles has one root.
    EXPECT_EQ(203 * 202 / 2 - 25 * 28 - 3, roots.Pairs);
    if (v.agree) {
      EXPECT_EQ(0, roots.SecondRoots);
    } else {
      EXPECT_GT(roots.SecondRoots, roots.Pairs / 10);
      EXPECT_LT(roots.SecondRoots, roots.Pairs);
    }
    // The vector kernels take a lane's second root with its neighbours': they must count the
    // live particles' ones alone, as the plain loop does (203 leaves five padding lanes).
    const GravityPath path = std::get<0>(GetParam());
    if (path != GravityPath::Portable) {
      Gravity portable(GravityOptions{GravityPath::Portable, GravityPairs::OneRootPerPair, 0, 0});
      World plain = w;
      portable.Compute(plain, *workers, v.width, v.height);
      EXPECT_EQ(portable.LastRootCount().SecondRoots, roots.SecondRoots);
    }
  }
}

// The skipped steps and the range edge again (see the two tests above), with the particles
// that make them in different blocks, so that the pairs concerned fall in the tiles off the
// diagonal: those unguarded tiles must hand these blocks to the guarded kernel.
TEST_P(OneRootPerPair, SkippedStepsAndTheRangeEdgeInTilesOffTheDiagonal) {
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
    ExpectSame(w, 1920, 1080);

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
      ExpectSame(edge, 1920, 1080);
    }
    if (HasFailure()) return;
  }
}

std::string OneRootName(const ::testing::TestParamInfo<std::tuple<GravityPath, int>>& info) {
  const auto [path, threads] = info.param;
  return PathName(path) + "_" +
         (threads == 0 ? std::string("AllThreads") : std::to_string(threads) + "Threads");
}

INSTANTIATE_TEST_SUITE_P(Kernels, OneRootPerPair,
                         ::testing::Combine(::testing::Values(GravityPath::Portable, GravityPath::Avx2, GravityPath::Avx512, GravityPath::Neon),
                                            ::testing::Values(1, 2, 3, 0)),
                         OneRootName);

// A system that refuses threads after k workers: gravity goes on with the pool it got, to the
// reference's bits. The short pool is kept: the next frames ask the system for no thread again.
// With one root per pair, the bands are taken by the threads there are: with none started, the
// caller does every band alone, one after the other.
TEST(GravityThreadsRefused, SameBitsOnTheThreadsThatStarted) {
  for (auto [started, pairs] : {std::pair{0, GravityPairs::Ordered}, std::pair{1, GravityPairs::Ordered},
                                std::pair{4, GravityPairs::Ordered}, std::pair{0, GravityPairs::OneRootPerPair},
                                std::pair{1, GravityPairs::OneRootPerPair}, std::pair{4, GravityPairs::OneRootPerPair}}) {
    SCOPED_TRACE("workers started " + std::to_string(started) +
                 (pairs == GravityPairs::OneRootPerPair ? ", one root per pair" : ", ordered pairs"));
    testsupport::RefusingStarter refusing(started);
    core::ThreadPool workers(8, refusing);
    ASSERT_EQ(started + 1, workers.Threads());
    EXPECT_NE("", workers.StartError());
    Gravity gravity(GravityOptions{GravityPath::Auto, pairs, 0, 0});
    for (int frame = 0; frame < 3; ++frame) {
      World w = Population(Kind::Mixed, static_cast<std::uint32_t>(40 + frame)).Make(1001, 3);
      ExpectSameAsReference(gravity, workers, w, 1920, 1080);
    }
    EXPECT_EQ(started, refusing.Started());
  }
}

// A job computed ahead reads its Gravity's columns on the workers while the caller goes on; a
// move meanwhile must neither free those columns under it (AddressSanitizer sees that) nor lose
// the job: the Gravity moved to takes it, with the reference's bits. Large enough that the job
// is still running when the move comes.
TEST(GravityMoves, AJobComputedAheadSurvivesTheMove) {
  core::ThreadPool workers(4);
  ASSERT_EQ(4, workers.Threads());
  const GravityOptions options{GravityPath::Auto, GravityPairs::Auto, 0, 0};
  const World w = Population(Kind::Spread, 77).Make(3001, 2);
  World expected = w;
  ComputeGravityReference(expected, 1920, 1080);
  auto expectTaken = [&](Gravity& g) {
    World taken = w;
    ASSERT_TRUE(g.TakeAhead(taken, 1920, 1080));
    for (std::size_t i = 0; i < w.Particles.size(); ++i) {
      ASSERT_EQ(Bits(expected.Particles[i].AX), Bits(taken.Particles[i].AX)) << "particle " << i;
      ASSERT_EQ(Bits(expected.Particles[i].AY), Bits(taken.Particles[i].AY)) << "particle " << i;
    }
  };
  {
    SCOPED_TRACE("moved into a new Gravity");
    Gravity from(options);
    from.StartAhead(w, workers, 1920, 1080);
    Gravity to(std::move(from));
    expectTaken(to);
  }
  {
    SCOPED_TRACE("moved over a Gravity whose own job is in flight");
    Gravity from(options);
    Gravity to(options);
    to.StartAhead(w, workers, 1920, 1080);
    to = std::move(from);
    World computed = w;
    to.Compute(computed, workers, 1920, 1080);
    EXPECT_EQ(Bits(expected.Particles[5].AX), Bits(computed.Particles[5].AX));
  }
  {
    SCOPED_TRACE("moved over another with a job in flight");
    Gravity from(options);
    Gravity to(options);
    from.StartAhead(w, workers, 1920, 1080);
    to = std::move(from);
    expectTaken(to);
    World again = w;
    EXPECT_FALSE(to.TakeAhead(again, 1920, 1080)) << "a job is taken once";
  }
}

// What the processor can run, from the processor itself; which kernel each request becomes is
// then checked by what it promises, not by a copy of the choice's table: the kernel in use runs
// here and gives the reference's bits, a request the processor can run is taken as it stands,
// one it cannot falls back to a kernel it can that is no wider, and Auto is the widest it can.
bool RunsHere(GravityPath path) {
  switch (path) {
    case GravityPath::Portable:
      return true;
    case GravityPath::Avx2:
    case GravityPath::Avx512:
#if defined(__x86_64__) && defined(__GNUC__)
      return path == GravityPath::Avx2 ? __builtin_cpu_supports("avx2")
                                       : __builtin_cpu_supports("avx2") && __builtin_cpu_supports("avx512f");
#else
      return false;
#endif
    case GravityPath::Neon:
#if defined(__aarch64__)
      return true;
#else
      return false;
#endif
    case GravityPath::Auto:
      break;
  }
  return false;
}

// Lanes per step: the order "wider" means. AVX2 and NEON are of different families and never
// stand in for each other; both are wider than the portable kernel and narrower than AVX-512.
int Width(GravityPath path) {
  switch (path) {
    case GravityPath::Avx512:
      return 16;
    case GravityPath::Avx2:
      return 8;
    case GravityPath::Neon:
      return 4;
    default:
      return 1;
  }
}

TEST(GravitySettings, EachRequestRunsHereNoWiderThanAskedAndAutoIsTheWidest) {
  const GravityPath concrete[] = {GravityPath::Portable, GravityPath::Avx2, GravityPath::Neon, GravityPath::Avx512};
  int widestHere = 0;
  for (GravityPath p : concrete)
    if (RunsHere(p)) widestHere = std::max(widestHere, Width(p));
  core::ThreadPool workers(2);
  const World w = Population(Kind::Mixed, 91).Make(203, 3);
  for (GravityPath asked : {GravityPath::Auto, GravityPath::Portable, GravityPath::Avx2, GravityPath::Neon,
                            GravityPath::Avx512}) {
    SCOPED_TRACE(std::string("asked ") + PathName(asked));
    Gravity gravity(GravityOptions{asked});
    const GravityPath active = gravity.ActivePath();
    EXPECT_NE(GravityPath::Auto, active);
    EXPECT_TRUE(RunsHere(active)) << PathName(active) << " cannot run on this processor";
    if (asked == GravityPath::Auto) {
      EXPECT_EQ(widestHere, Width(active)) << PathName(active) << " is not the widest kernel this processor runs";
    } else if (RunsHere(asked)) {
      EXPECT_EQ(PathName(asked), PathName(active)) << "a kernel that runs here stands as asked";
    } else {
      EXPECT_LT(Width(active), Width(asked)) << PathName(active) << " is not narrower than the one asked";
    }
    ExpectSameAsReference(gravity, workers, w, 1920, 1080);
  }
}

}  // namespace
}  // namespace sim
