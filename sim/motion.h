#pragma once
// The per-particle pass of a frame: trail, velocity, speed limits, position and the edge chain.

#include "sim/particle.h"

namespace sim {

/// The per-particle pass of a frame (trail shift, velocity, limits, position, edge chain with
/// centre accumulation / bounds tracking into cam).
void MoveParticles(World& w, float ScaleWidth, float ScaleHeight, CameraValues& cam);

}  // namespace sim
