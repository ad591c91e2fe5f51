#include "sim/spawn.h"

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "sim/numeric.h"

namespace sim {
namespace {

// Raises a phase counter and deals phases round-robin. The sum is formed in 32 bits, so a
// counter at 32767 (phase setting 32767) gives 32768, which exceeds every setting: the counter
// returns to 1 instead of leaving its 16-bit range.
std::int16_t NextPhase(std::int16_t counter, std::int16_t phases) {
  const std::int32_t next = std::int32_t{counter} + 1;
  if (next > phases) return 1;
  return static_cast<std::int16_t>(next);
}

// The draws lie in [0, 1), so the component lies in [128, 256] and always fits.
std::int16_t ColourFromDraw(float r) { return CIntSat(static_cast<double>(r) * 128 + 128); }

}  // namespace

std::size_t PopulationSize(std::int16_t particleMax) {
  // A negative ParticleMax is an empty population; no slot exists to be read.
  return particleMax < 0 ? 0 : static_cast<std::size_t>(particleMax) + 1;
}

std::size_t TrailLength(std::int16_t tailMax) {
  // A negative TailMax means no trail at all: the trail is empty and stays so.
  return tailMax < 0 ? 0 : static_cast<std::size_t>(tailMax) + 1;
}

void CreatePopulation(World& w) {
  // The old array and every trail are freed before the new array is made: assigning over the
  // old records would keep each trail's storage, so a run after one with longer trails would
  // go on holding the longer run's memory, and the old population's memory would not be there
  // for the new one.
  std::vector<Particle>().swap(w.Particles);
  w.Particles.resize(PopulationSize(w.S.ParticleMax));
}

void Spawn(World& w, const float& ScaleWidth, const float& ScaleHeight, core::RandomSource& rnd) {
  const int last = w.S.ParticleMax;
  assert(last < static_cast<int>(w.Particles.size()));
  for (int i = 0; i <= last; ++i) {
    Particle& p = w.Particles[static_cast<std::size_t>(i)];
    w.CollisionPhaseCounter = NextPhase(w.CollisionPhaseCounter, w.S.CollisionPhases);
    w.GravityPhaseCounter = NextPhase(w.GravityPhaseCounter, w.S.GravityPhases);
    // Each draw is made before the scale is read, in the order X, Y, Red, Green, Blue, Mass.
    const float rx = rnd.Rnd();
    p.X = Sng(static_cast<double>(rx) * ScaleWidth);
    const float ry = rnd.Rnd();
    p.Y = Sng(static_cast<double>(ry) * ScaleHeight);
    p.Red = ColourFromDraw(rnd.Rnd());
    p.Green = ColourFromDraw(rnd.Rnd());
    p.Blue = ColourFromDraw(rnd.Rnd());
    p.Mass = Sng(static_cast<double>(rnd.Rnd()) * 5);
    p.CollisionPhase = w.CollisionPhaseCounter;
    p.GravityPhase = w.GravityPhaseCounter;
    w.TotalMass = Sng(static_cast<double>(w.TotalMass) + p.Mass);
    p.Trail.assign(TrailLength(w.S.TailMax), TrailPoint{});
  }
}

}  // namespace sim
