#pragma once
// Whether two particles touch now or met during the frame just moved.

#include "sim/particle.h"

namespace sim {

/// True when particles i and j overlap, or are within twice their radius sum and their swept
/// boxes of this frame's move (back-projected by the velocity) meet on both axes.
bool CheckCollision(const World& w, int i, int j);

/// The radius of a disc whose area is the mass.
double Radius(float mass);

}  // namespace sim
