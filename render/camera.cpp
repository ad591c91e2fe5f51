#include "render/camera.h"

#include <cassert>
#include <cmath>

#include "sim/numeric.h"

namespace render {
namespace {

// The smallest margin: it keeps a stretched box at least 100 units each way, so the scale never
// collapses even when every particle sits on one point.
constexpr float MinimumMargin = 50.0f;

float Margin(float previousExtent) {
  float margin = sim::Sng(0.01 * previousExtent);
  // The sign survives so a mirrored scale keeps its orientation; 0 stays 0.
  if (std::fabs(margin) < MinimumMargin) {
    margin = static_cast<float>(sim::Sgn(margin)) * MinimumMargin;
  }
  return margin;
}

}  // namespace

void CameraReset(const sim::World& w, sim::CameraValues& cam) {
  cam.CenterX = 0;
  cam.CenterY = 0;
  if (w.S.ParticleMax < 0) {
    // No particle 0 to read: the bounds start at the origin instead.
    cam.MinX = cam.MaxX = cam.MinY = cam.MaxY = 0;
    return;
  }
  assert(!w.Particles.empty());
  const sim::Particle& first = w.Particles.front();
  cam.MinX = first.X;
  cam.MaxX = first.X;
  cam.MinY = first.Y;
  cam.MaxY = first.Y;
}

void StretchToFitViewport(Canvas& Window, const sim::CameraValues& cam) {
  // The margins come from the scale the previous frame left, so a box that grew keeps a wider
  // margin the next frame (and the pixel scale sets them on a run's first frame).
  const float MarginX = Margin(Window.ScaleWidth());
  const float MarginY = Margin(Window.ScaleHeight());

  Window.SetScaleMode(Canvas::ScaleUser);
  const double minX = cam.MinX, maxX = cam.MaxX, minY = cam.MinY, maxY = cam.MaxY;
  const double marginX = MarginX, marginY = MarginY;
  Window.SetScaleLeft(sim::Sng(minX - marginX));
  Window.SetScaleWidth(sim::Sng((maxX - minX) + (marginX + marginX)));
  Window.SetScaleTop(sim::Sng(minY - marginY));
  Window.SetScaleHeight(sim::Sng((maxY - minY) + (marginY + marginY)));

  // Widen to 4:3 about the box's horizontal centre. The new width stays in double until stored.
  if (Window.ScaleHeight() > Window.ScaleWidth() * 3.0f / 4.0f) {
    const double newWidth = Window.ScaleHeight() / 0.75;
    Window.SetScaleLeft(
        sim::Sng(Window.ScaleLeft() - (newWidth - Window.ScaleWidth()) / 2.0));
    Window.SetScaleWidth(sim::Sng(newWidth));
  }
  // Then heighten to 4:3 about its vertical centre, all in single precision. After a widening
  // this finds the height already right and changes nothing.
  if (Window.ScaleWidth() * 3.0f / 4.0f > Window.ScaleHeight()) {
    const float newHeight = Window.ScaleWidth() * 3.0f / 4.0f;
    Window.SetScaleTop(Window.ScaleTop() - (newHeight - Window.ScaleHeight()) / 2.0f);
    Window.SetScaleHeight(newHeight);
  }
}

}  // namespace render
