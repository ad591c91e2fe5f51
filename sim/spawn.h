#pragma once
// Creating a population and filling it with random particles at the start of a run.

#include <cstddef>
#include <cstdint>

#include "core/random.h"
#include "sim/particle.h"

namespace sim {

/// Number of slots of a population with this highest index (0 when it is negative).
std::size_t PopulationSize(std::int16_t particleMax);

/// Number of points of a trail with this highest index (0, no trail, when it is negative).
std::size_t TrailLength(std::int16_t tailMax);

/// Main's step 4: Particles re-created with slots 0..ParticleMax, every one freshly zeroed
/// (none when ParticleMax is negative). TotalMass is NOT touched here.
void CreatePopulation(World& w);

/// Spawning: reads w.S.ParticleMax, TailMax, CollisionPhases, GravityPhases, the surface's
/// ScaleWidth and ScaleHeight (read for every particle), six rnd.Rnd() draws per particle;
/// writes the fields, TotalMass (adds to it) and the phase counters.
void Spawn(World& w, const float& ScaleWidth, const float& ScaleHeight, core::RandomSource& rnd);

}  // namespace sim
