#pragma once
// The merging pass: touching particles of one collision phase become one heavier particle.

#include "platform/canvas.h"
#include "platform/services.h"
#include "sim/particle.h"

namespace sim {

/// Merging pass; does nothing when w.S.Collisions is 0. Sets surface.SetDrawWidth(2) after each
/// merge and calls pump.DoEvents() Int(M)+1 times.
void MergeCollisions(World& w, platform::Canvas& surface, platform::EventPump& pump);

}  // namespace sim
