// The fast passes allocate nothing once a population of the size has been seen: the gravity
// columns, the worker pool, the merging grid and its candidate list are all kept. The test
// program's global operator new counts the allocations made while counting is on.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <random>

#include "platform/canvas.h"
#include "sim/gravity.h"
#include "sim/merge.h"
#include "sim/numeric.h"
#include "sim_test_support.h"

namespace {

std::atomic<bool> counting{false};
std::atomic<long> allocations{0};

}  // namespace

// Replaced for the whole test program; they only count, then do what the library does.
void* operator new(std::size_t size) {
  if (counting.load(std::memory_order_relaxed)) allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
// GCC takes free() in an operator delete for a mismatch with operator new; here the matching
// operator new above takes its memory from malloc, so free() is the right release.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace sim {
namespace {

// Allocations made by f, on every thread.
template <class F>
long AllocationsOf(F&& f) {
  allocations = 0;
  counting = true;
  f();
  counting = false;
  return allocations.load();
}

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
  void TearDown() override { SetGravityThreads(0); }
};

TEST_F(NoAllocation, GravityOnAnyThreadCountOnceTheSizeHasBeenSeen) {
  for (int threads : {1, 2, 0}) {
    SCOPED_TRACE("threads " + std::to_string(threads));
    SetGravityThreads(threads);
    World w = Crowd(1500, 1);
    ComputeGravity(w, 1920, 1080);  // sizes the columns, starts the workers
    EXPECT_EQ(0, AllocationsOf([&] { ComputeGravity(w, 1920, 1080); }));
    // A smaller population (after merges) fits in what is kept.
    w.S.ParticleMax = 700;
    EXPECT_EQ(0, AllocationsOf([&] { ComputeGravity(w, 1920, 1080); }));
  }
}

TEST_F(NoAllocation, MergingOnceTheSizeHasBeenSeen) {
  platform::Canvas surface(4, 4);
  test::CountingPump pump;
  World first = Crowd(1500, 2);
  MergeCollisions(first, surface, pump);  // sizes the grid and the candidate list
  ASSERT_LT(first.S.ParticleMax, 1400) << "the crowd must merge for the test to mean much";
  World w = Crowd(1500, 3);
  EXPECT_EQ(0, AllocationsOf([&] { MergeCollisions(w, surface, pump); }));
  EXPECT_LT(w.S.ParticleMax, 1400);
}

// The counter sees allocations at all (else the tests above would pass for nothing).
TEST_F(NoAllocation, TheCounterCounts) {
  EXPECT_GT(AllocationsOf([] { World w = Crowd(10, 4); }), 0);
}

}  // namespace
}  // namespace sim
