#pragma once
// The merging pass: touching particles of one collision phase become one heavier particle.

#include "render/canvas.h"
#include "platform/services.h"
#include "sim/particle.h"

namespace sim {

/// Merging pass; does nothing when w.S.Collisions is 0. Sets surface.SetDrawWidth(2) after each
/// merge and calls pump.DoEvents() Int(M)+1 times. Finds the pairs through a grid: merges
/// exactly the pairs of MergeCollisionsReference, in its order, with its slot moves and pumps.
/// Not reentrant: one caller at a time (the frame loop).
void MergeCollisions(World& w, render::Canvas& surface, platform::EventPump& pump);

/// The plain scalar pass over every pair: the reference for the fast one, kept forever.
void MergeCollisionsReference(World& w, render::Canvas& surface, platform::EventPump& pump);

}  // namespace sim
