// Whole frames of the simulation from a fixed seed: the state after them is hashed and
// compared with a value recorded once. The hash guards against accidental change of
// behaviour (a reordered step, a lost rounding, an optimisation that changes bits); change a
// recorded value only for a deliberate change of behaviour, and say so in the commit.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <ostream>
#include <string>

#include "tests/support/fnv_hash.h"
#include "core/random.h"
#include "core/thread_pool.h"
#include "sim/gravity.h"
#include "sim/merge.h"
#include "sim/motion.h"
#include "sim/numeric.h"
#include "sim/spawn.h"
#include "sim_test_support.h"

namespace sim {
namespace {

using test::CountingPump;

using core::SeededRandom;

using testsupport::Hash;

bool AllFinite(const Particle& p) {
  for (float f : {p.X, p.Y, p.AX, p.AY, p.VX, p.VY, p.Mass}) {
    if (!std::isfinite(f)) return false;
  }
  for (const TrailPoint& t : p.Trail) {
    if (!std::isfinite(t.X) || !std::isfinite(t.Y)) return false;
  }
  return true;
}

struct SeededRun {
  std::string name;
  settings::Settings s;
  int frames;
  std::uint64_t expectedHash;
};

// Names the case in test output instead of dumping its bytes.
void PrintTo(const SeededRun& c, std::ostream* os) { *os << c.name; }

settings::Settings Make(std::int16_t particleMax, std::int16_t tailMax, std::int16_t wrap,
                        std::int16_t collisions, std::int16_t bounce, std::int16_t tailTrail,
                        std::int16_t centre, std::int16_t stretch, std::int16_t collisionPhases,
                        std::int16_t gravityPhases, std::int16_t lineUp) {
  return settings::Settings{particleMax, tailMax, wrap,  collisions,      bounce,        tailTrail,
                            centre,      stretch, collisionPhases, gravityPhases, lineUp};
}

class Determinism : public ::testing::TestWithParam<SeededRun> {};

TEST_P(Determinism, StateAfterFramesFromAFixedSeedIsUnchanged) {
  const SeededRun& run = GetParam();
  World w;
  w.S = run.s;
  CreatePopulation(w);
  w.TotalMass = 0;
  // A full-HD surface's scale.
  const float width = 1920;
  const float height = 1080;
  SeededRandom rnd(43210.5f);
  Spawn(w, width, height, rnd);
  CountingPump pump;
  core::ThreadPool workers(core::ThreadsForProcessors(0));
  Gravity gravity;
  Merging merging;
  Hash hash;
  for (int frame = 0; frame < run.frames; ++frame) {
    gravity.Compute(w, workers, CLngSat(width), CLngSat(height));
    CameraValues cam;
    if (w.S.ParticleMax >= 0) {
      cam.MinX = cam.MaxX = w.Particles[0].X;
      cam.MinY = cam.MaxY = w.Particles[0].Y;
    }
    MoveParticles(w, width, height, cam);
    merging.MergeCollisions(w, {}, pump);
    for (float f : {cam.CenterX, cam.CenterY, cam.MinX, cam.MaxX, cam.MinY, cam.MaxY}) hash.Add(f);
    hash.Add(w.S.ParticleMax);
  }
  for (int k = 0; k <= w.S.ParticleMax; ++k) {
    const Particle& p = w.Particles[k];
    ASSERT_TRUE(AllFinite(p)) << "particle " << k;
    for (float f : {p.X, p.Y, p.AX, p.AY, p.VX, p.VY, p.Mass}) hash.Add(f);
    for (std::int16_t i : {p.Red, p.Green, p.Blue, p.GravityPhase, p.CollisionPhase}) hash.Add(i);
    for (const TrailPoint& t : p.Trail) {
      hash.Add(t.X);
      hash.Add(t.Y);
    }
  }
  hash.Add(w.TotalMass);
  hash.Add(static_cast<std::uint64_t>(pump.count), 8);
  RecordProperty("hash", std::to_string(hash.Value()));
  EXPECT_EQ(run.expectedHash, hash.Value()) << "ParticleMax " << w.S.ParticleMax << ", pumps "
                                            << pump.count;
}

INSTANTIATE_TEST_SUITE_P(
    Seeded, Determinism,
    ::testing::Values(
        // Settings: ParticleMax, TailMax, WrapScreen, Collisions, Bounce, TailTrail,
        // CenterCamera, StretchToFit, CollisionPhases, GravityPhases, LineUp.
        SeededRun{"WrapMerging", Make(149, 5, -1, -1, 0, -1, 0, 0, 2, 2, 0), 300,
                  18242766391222956153ULL},
        SeededRun{"BounceLineUp", Make(119, 3, 0, -1, -1, -1, 0, 0, 1, 1, 1), 300,
                  6729771050718954536ULL},
        SeededRun{"CentreCamera", Make(99, 0, 0, -1, 0, 0, -1, 0, 3, 3, 0), 300,
                  254035246977724313ULL},
        SeededRun{"StretchBoundsNoMerging", Make(79, -1, 0, 0, 0, -1, 0, -1, 1, 2, 0), 300,
                  2764864259465373104ULL}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace sim
