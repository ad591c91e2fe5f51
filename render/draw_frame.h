#pragma once
// The frame renderer: one complete frame of the population on the saver window.

#include "platform/canvas.h"
#include "platform/services.h"
#include "sim/particle.h"

namespace render {

/// DrawFrame(Window, CenterX, CenterY): clears the window, then draws every live particle's
/// trail (when TailTrail is non-zero) and dot, in index order. screen is Screen's metrics.
void DrawFrame(platform::Canvas& Window, const platform::ScreenMetrics& screen,
               const sim::World& w, const float& CenterX, const float& CenterY);

}  // namespace render
