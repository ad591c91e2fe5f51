// Whole frames of the simulation from a fixed seed: the state after them is hashed and
// compared with a value recorded once. The hash guards against accidental change of
// behaviour (a reordered step, a lost rounding, an optimisation that changes bits); change a
// recorded value only for a deliberate change of behaviour, and say so in the commit.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <iterator>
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
  void (*reshape)(World&) = nullptr;  // changes the spawned population before the first frame
};

// Masses at the ends of the single range among ordinary ones: the largest single, one that
// pulls every lighter particle past the single range, the smallest subnormal and 0. Every
// pair with one of them meets a guard of the gravity step (a ratio or a sum that does not fit,
// a pulled mass of 0), and the centre's sums weigh a mass that dwarfs all the others.
// Particles far beyond the surface from the start, where a single's last bit is worth 2, 256
// and 2^9 units: offsets, distances and positions there round at every step, and a particle
// at the speed limit still moves.
void FarOff(World& w) {
  const float places[][2] = {{16777216.0f, 16777218.0f}, {16777222.0f, 16777216.0f},
                             {-2147483648.0f, 1e9f}, {3e9f, -3e9f}, {-16777216.0f, 33554432.0f}};
  for (std::size_t k = 0; k < std::size(places); ++k) {
    Particle& p = w.Particles[k * 3];
    p.X = places[k][0];
    p.Y = places[k][1];
    p.VX = 127.0f;
    p.VY = -107.0f;
  }
}

void ExtremeMasses(World& w) {
  const float masses[] = {0x1.fffffep127f, 1e30f, 0x1p-149f, 0.0f, 0x1p-126f, 3e20f};
  for (std::size_t k = 0; k < std::size(masses); ++k) w.Particles[k * 7].Mass = masses[k];
  w.TotalMass = 0;
  for (int k = 0; k <= w.S.ParticleMax; ++k) w.TotalMass = Sng(static_cast<double>(w.TotalMass) + w.Particles[k].Mass);
}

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

// The hash of a run's state with one choice of kernel: every frame's camera values and
// population count, then the whole population at the end.
struct RunResult {
  std::uint64_t hash;
  int particleMax;
  long pumps;
};

RunResult RunAndHash(const SeededRun& run, const GravityOptions& options, core::ThreadPool& workers) {
  World w;
  w.S = run.s;
  CreatePopulation(w);
  w.TotalMass = 0;
  // A full-HD surface's scale.
  const float width = 1920;
  const float height = 1080;
  SeededRandom rnd(43210.5f);
  Spawn(w, width, height, rnd);
  if (run.reshape != nullptr) run.reshape(w);
  CountingPump pump;
  Gravity gravity(options);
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
    EXPECT_TRUE(AllFinite(p)) << "particle " << k;
    for (float f : {p.X, p.Y, p.AX, p.AY, p.VX, p.VY, p.Mass}) hash.Add(f);
    for (std::int16_t i : {p.Red, p.Green, p.Blue, p.GravityPhase, p.CollisionPhase}) hash.Add(i);
    for (const TrailPoint& t : p.Trail) {
      hash.Add(t.X);
      hash.Add(t.Y);
    }
  }
  hash.Add(w.TotalMass);
  hash.Add(static_cast<std::uint64_t>(pump.count), 8);
  return {hash.Value(), w.S.ParticleMax, static_cast<long>(pump.count)};
}

// The saver's own choice of kernel first, then the portable kernel, the only one an ARM or
// other non-x86 build has, in both ways of visiting the pairs: every one of them must give
// the hash recorded on x86-64.
TEST_P(Determinism, StateAfterFramesFromAFixedSeedIsUnchanged) {
  const SeededRun& run = GetParam();
  core::ThreadPool workers(core::ThreadsForProcessors(0));
  struct Kernel {
    const char* name;
    GravityOptions options;
  };
  const Kernel kernels[] = {
      {"default", GravityOptions{}},
      {"portable, ordered pairs", GravityOptions{GravityPath::Portable, GravityPairs::Ordered}},
      {"portable, one root per pair", GravityOptions{GravityPath::Portable, GravityPairs::OneRootPerPair}},
  };
  for (const Kernel& k : kernels) {
    const RunResult r = RunAndHash(run, k.options, workers);
    if (&k == &kernels[0]) RecordProperty("hash", std::to_string(r.hash));
    EXPECT_EQ(run.expectedHash, r.hash) << k.name << ": ParticleMax " << r.particleMax
                                        << ", pumps " << r.pumps;
  }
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
                  2764864259465373104ULL},
        // No edge at all, three gravity phases that push apart, and particles that start far
        // off and fly on.
        SeededRun{"FreeEdgesFarOff", Make(39, 6, 0, 0, 0, -1, 0, 0, 1, 3, 0), 2000, 13230042059830168822ULL, FarOff},
        // The same with merging on, LineUp's signs, and the far-off particles in the bounds.
        SeededRun{"FreeEdgesMergingLineUp", Make(59, 2, 0, -1, 0, -1, 0, 0, 2, 2, 1), 1500, 861213515803590714ULL, FarOff},
        SeededRun{"StretchBoundsFarOff", Make(29, 3, 0, 0, 0, -1, 0, -1, 1, 2, 0), 600, 7253406767278373228ULL, FarOff},
        SeededRun{"CentreFarOff", Make(29, 3, 0, -1, 0, -1, -1, 0, 2, 2, 0), 600, 838175466767121281ULL, FarOff},
        // Masses at the ends of the single range in the four modes that keep them apart (a
        // merge of the largest would pause for 2^128 pumps).
        SeededRun{"ExtremeMassesCentre", Make(47, 1, 0, 0, 0, -1, -1, 0, 1, 2, 0), 300, 6856647459392366329ULL,
                  ExtremeMasses},
        SeededRun{"ExtremeMassesWrap", Make(47, 1, -1, 0, 0, -1, 0, 0, 1, 1, 0), 300, 7380843474269835058ULL,
                  ExtremeMasses},
        SeededRun{"ExtremeMassesBounceLineUp", Make(47, 1, 0, 0, -1, -1, 0, 0, 1, 1, 1), 300, 14026013124749798371ULL,
                  ExtremeMasses},
        SeededRun{"ExtremeMassesStretch", Make(47, 1, 0, 0, 0, -1, 0, -1, 1, 3, 0), 300, 15617841098363804424ULL,
                  ExtremeMasses}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace sim
