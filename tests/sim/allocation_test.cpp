// The fast passes allocate nothing once a population of the size has been seen: the gravity
// columns, the worker pool, the merging grid and its candidate list are all kept. The test
// program's global operator new counts them (tests/support/allocation_counter).

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <random>
#include <string>
#include <vector>

#include "sim/gravity.h"
#include "sim/merge.h"
#include "sim/numeric.h"
#include "core/thread_pool.h"
#include "sim_test_support.h"
#include "tests/support/allocation_counter.h"

namespace sim {
namespace {

using testsupport::AllocationsOf;

World Crowd(int count, std::uint32_t seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> dist(0, 1);
  auto unit = [&] { return dist(rng); };
  World w;
  w.S.ParticleMax = static_cast<std::int16_t>(count - 1);
  w.S.TailMax = 9;
  w.S.Collisions = True;
  for (int i = 0; i < count; ++i) {
    Particle p;
    p.X = unit() * 300;
    p.Y = unit() * 200;
    p.VX = unit() * 4 - 2;
    p.Mass = unit() * 5;
    p.GravityPhase = p.CollisionPhase = 1;
    p.Trail.assign(10, TrailPoint{});
    w.Particles.push_back(p);
  }
  return w;
}

TEST(NoAllocation, GravityOnAnyThreadCountOnceTheSizeHasBeenSeen) {
  for (GravityPairs pairs : {GravityPairs::Ordered, GravityPairs::OneRootPerPair}) {
    for (int threads : {1, 2, 0}) {
      SCOPED_TRACE(std::string(pairs == GravityPairs::OneRootPerPair ? "one root per pair" : "ordered pairs") +
                   ", threads " + std::to_string(threads));
      core::ThreadPool workers(core::ThreadsForProcessors(threads));
      Gravity gravity(GravityOptions{GravityPath::Auto, pairs});
      World w = Crowd(1500, 1);
      gravity.Compute(w, workers, 1920, 1080);  // sizes the columns
      EXPECT_EQ(0, AllocationsOf([&] { gravity.Compute(w, workers, 1920, 1080); }));
      // A smaller population (after merges) fits in what is kept.
      w.S.ParticleMax = 700;
      EXPECT_EQ(0, AllocationsOf([&] { gravity.Compute(w, workers, 1920, 1080); }));
    }
  }
}

// The observer as the frame loop passes it, made for every pass, included.
TEST(NoAllocation, MergingOnceTheSizeHasBeenSeen) {
  test::CountingPump pump;
  int merges = 0;
  World first = Crowd(1500, 2);
  Merging merging;
  merging.MergeCollisions(first, [&merges] { ++merges; }, pump);  // sizes the grid and the candidate list
  ASSERT_LT(first.S.ParticleMax, 1400) << "the crowd must merge for the test to mean much";
  World w = Crowd(1500, 3);
  EXPECT_EQ(0, AllocationsOf([&] { merging.MergeCollisions(w, [&merges] { ++merges; }, pump); }));
  EXPECT_LT(w.S.ParticleMax, 1400);
}

// The counter sees allocations at all (else the tests above would pass for nothing), and on
// the pool's workers too, where the gravity passes run.
TEST(NoAllocation, TheCounterCounts) {
  EXPECT_GT(AllocationsOf([] { World w = Crowd(10, 4); }), 0);
  core::ThreadPool pool(3);
  std::vector<std::unique_ptr<int>> kept(3);
  auto job = [&](int part) {
    if (part != 0) kept[static_cast<std::size_t>(part)] = std::make_unique<int>(part);
  };
  EXPECT_EQ(2, AllocationsOf([&] { pool.Run(job); }));
}

// Each block passes through a volatile, so that the compiler may not leave out a new and its
// delete together.
void* volatile seen = nullptr;

// Every form of new is counted, so that a library that allocates with the nothrow or the aligned
// one (GoogleTest's sort does) cannot slip past the tests above; each block goes back through the
// form that matches it, which AddressSanitizer checks.
TEST(NoAllocation, TheCounterCountsEveryFormOfNew) {
  struct alignas(64) Lane {
    double v[8];
  };
  auto aligned = [](const Lane* p) {
    seen = const_cast<Lane*>(p);
    return reinterpret_cast<std::uintptr_t>(p) % alignof(Lane);
  };
  const long counted = AllocationsOf([&] {
    int* one = new int(1);
    seen = one;
    delete one;
    int* three = new int[3];
    seen = three;
    delete[] three;
    int* quietOne = new (std::nothrow) int(2);
    seen = quietOne;
    delete quietOne;
    int* quietTwo = new (std::nothrow) int[2];
    seen = quietTwo;
    delete[] quietTwo;
    Lane* lane = new Lane();
    EXPECT_EQ(0U, aligned(lane));
    delete lane;
    Lane* lanes = new Lane[3];
    EXPECT_EQ(0U, aligned(lanes));
    delete[] lanes;
    Lane* quiet = new (std::nothrow) Lane();
    ASSERT_NE(nullptr, quiet);
    EXPECT_EQ(0U, aligned(quiet));
    delete quiet;
  });
  EXPECT_EQ(7, counted);
}

}  // namespace
}  // namespace sim
