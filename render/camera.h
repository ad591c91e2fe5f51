#pragma once
// The camera work of a frame that is not part of a particle's motion step: the reset at the top
// of the frame and the stretch-to-fit viewport before drawing.

#include "render/canvas.h"
#include "sim/particle.h"

namespace render {

/// The camera reset at the top of each frame: CenterX = CenterY = 0, Min/Max from particle 0's
/// position. An empty population (negative ParticleMax) reads no particle: bounds become 0.
void CameraReset(const sim::World& w, sim::CameraValues& cam);

/// The stretch-to-fit viewport (the caller runs it only when StretchToFit == -1).
void StretchToFitViewport(Canvas& Window, const sim::CameraValues& cam);

}  // namespace render
