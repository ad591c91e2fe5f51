#pragma once
// The particle record and the population that the whole simulation works on.

#include <cstdint>
#include <vector>

#include "settings/settings.h"

namespace sim {

/// One remembered position, in the surface's coordinates at the time it was recorded.
struct TrailPoint {
  float X = 0;
  float Y = 0;
  friend bool operator==(const TrailPoint&, const TrailPoint&) = default;
};

/// One particle. Assigning a record copies its trail with it (the merging pass relies on that).
struct Particle {
  float X = 0;                       ///< horizontal position, surface units
  float Y = 0;                       ///< vertical position, grows downwards
  float AX = 0;                      ///< this frame's horizontal acceleration, units/frame^2
  float AY = 0;                      ///< this frame's vertical acceleration
  float VX = 0;                      ///< horizontal velocity, units/frame
  float VY = 0;                      ///< vertical velocity
  std::int16_t Red = 0;              ///< 128..256 at spawn; 256 is kept, drawing clamps it
  std::int16_t Green = 0;
  std::int16_t Blue = 0;
  float Mass = 0;                    ///< 0 <= Mass < 5 at spawn; the disc's area
  std::vector<TrailPoint> Trail;     ///< TailMax + 1 points, index 0 newest
  std::int16_t GravityPhase = 0;     ///< 1..GravityPhases (1 when that is 0 or less)
  std::int16_t CollisionPhase = 0;   ///< 1..CollisionPhases (1 when that is 0 or less)
  friend bool operator==(const Particle&, const Particle&) = default;
};

/// The simulation's state, owned by its caller and passed by reference: the settings and the
/// population.
/// `S.ParticleMax` is the live bound: the merging pass lowers it without shrinking `Particles`,
/// and a negative value is an empty population.
struct World {
  settings::Settings S;                     ///< the eleven settings
  std::vector<Particle> Particles;          ///< slots 0..S.ParticleMax are live
  float TotalMass = 0;                      ///< sum of the masses as spawned
  std::int16_t CollisionPhaseCounter = 0;   ///< phase of the last spawned particle; lives as
  std::int16_t GravityPhaseCounter = 0;     ///< long as the process, not the population
};

/// The per-frame camera values: reset at the top of every frame, filled by the motion pass.
struct CameraValues {
  float CenterX = 0;
  float CenterY = 0;
  float MinX = 0;
  float MaxX = 0;
  float MinY = 0;
  float MaxY = 0;
};

}  // namespace sim
