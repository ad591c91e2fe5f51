#pragma once
// The frame renderer: one complete frame of the population on the saver window.

#include <vector>

#include "render/canvas.h"
#include "platform/services.h"
#include "render/dot_painter.h"
#include "sim/particle.h"
#include "core/thread_pool.h"

namespace render {

/// DrawFrame(Window, CenterX, CenterY): clears the window, then draws every live particle's
/// trail (when TailTrail is non-zero) and dot, in index order. screen is Screen's metrics.
void DrawFrame(Canvas& Window, const platform::ScreenMetrics& screen,
               const sim::World& w, const float& CenterX, const float& CenterY);

/// The shift that the centre camera gives every point drawn: whole units that bring (CenterX,
/// CenterY) to the middle of the window. None without the centre camera.
struct ViewShift {
  float X = 0;
  float Y = 0;
};
ViewShift CenterCameraShift(const Canvas& Window, const sim::World& w, const float& CenterX,
                            const float& CenterY);

/// A particle's pen width and the DimFactor of its colours.
struct ParticlePen {
  float Width;
  float DimFactor;
};

/// What the frame loop's drawing keeps from frame to frame, so that no frame allocates.
struct FrameDrawing {
  DotPainter Painter;
  std::vector<ParticlePen> Pens;  ///< this frame's, one a live particle
};

/// The same frame, the same pixels, changed tiles and pen width, as the frame loop draws it:
/// with the merge pen the particles are drawn through the painter on the threads of pool (or
/// the calling thread alone when it is null); with any other pen, or a painter set to order,
/// each dot is painted in turn as above.
void DrawFrame(Canvas& Window, const platform::ScreenMetrics& screen,
               const sim::World& w, const float& CenterX, const float& CenterY,
               FrameDrawing& drawing, core::ThreadPool* pool);

}  // namespace render
