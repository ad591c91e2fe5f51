// The fast passes allocate nothing once a population of the size has been seen: the gravity
// columns, the worker pool, the merging grid and its candidate list are all kept. The test
// program's global operator new counts them (tests/support/allocation_counter).

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "render/canvas.h"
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

class NoAllocation : public ::testing::Test {
 protected:
  void TearDown() override {
    SetGravityThreads(0);
    SetGravityPairs(GravityPairs::Auto);
  }
};

TEST_F(NoAllocation, GravityOnAnyThreadCountOnceTheSizeHasBeenSeen) {
  for (GravityPairs pairs : {GravityPairs::Ordered, GravityPairs::Shared}) {
    SetGravityPairs(pairs);
    for (int threads : {1, 2, 0}) {
      SCOPED_TRACE(std::string(pairs == GravityPairs::Shared ? "shared" : "ordered") +
                   " pairs, threads " + std::to_string(threads));
      SetGravityThreads(threads);
      World w = Crowd(1500, 1);
      ComputeGravity(w, 1920, 1080);  // sizes the columns, starts the workers
      EXPECT_EQ(0, AllocationsOf([&] { ComputeGravity(w, 1920, 1080); }));
      // A smaller population (after merges) fits in what is kept.
      w.S.ParticleMax = 700;
      EXPECT_EQ(0, AllocationsOf([&] { ComputeGravity(w, 1920, 1080); }));
    }
  }
}

TEST_F(NoAllocation, MergingOnceTheSizeHasBeenSeen) {
  render::Canvas surface(4, 4);
  test::CountingPump pump;
  World first = Crowd(1500, 2);
  MergeCollisions(first, surface, pump);  // sizes the grid and the candidate list
  ASSERT_LT(first.S.ParticleMax, 1400) << "the crowd must merge for the test to mean much";
  World w = Crowd(1500, 3);
  EXPECT_EQ(0, AllocationsOf([&] { MergeCollisions(w, surface, pump); }));
  EXPECT_LT(w.S.ParticleMax, 1400);
}

// The counter sees allocations at all (else the tests above would pass for nothing), and on
// the pool's workers too, where the gravity passes run.
TEST_F(NoAllocation, TheCounterCounts) {
  EXPECT_GT(AllocationsOf([] { World w = Crowd(10, 4); }), 0);
  core::ThreadPool pool(3);
  std::vector<std::unique_ptr<int>> kept(3);
  auto job = [&](int part) {
    if (part != 0) kept[static_cast<std::size_t>(part)] = std::make_unique<int>(part);
  };
  EXPECT_EQ(2, AllocationsOf([&] { pool.Run(job); }));
}

}  // namespace
}  // namespace sim
