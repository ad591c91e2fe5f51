#pragma once
// The pairwise pull (or push) between particles: every particle's AX and AY for this frame.

#include <cstdint>

#include "sim/particle.h"

namespace sim {

/// The fast entry point (for now it may simply call the reference).
void ComputeGravity(World& w, std::int32_t ViewWidth, std::int32_t ViewHeight);

/// The plain scalar reading of the rules: the reference for faster kernels, kept forever.
void ComputeGravityReference(World& w, std::int32_t ViewWidth, std::int32_t ViewHeight);

}  // namespace sim
