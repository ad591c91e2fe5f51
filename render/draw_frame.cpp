#include "render/draw_frame.h"

#include <cassert>
#include <cmath>
#include <cstdint>

#include "sim/numeric.h"

namespace render {
namespace {

// Pens wider than this are not asked of the surface: far beyond any screen, and it keeps the
// width well inside the 16-bit property.
constexpr float PenCap = 32000.0f;

// No drawn component is darker than this, so dimmed dots and old trail points stay visible.
constexpr double ComponentFloor = 32.0;

// A component after the floor, rounded half to even. v is at most 32767 (an int16 component
// times a factor of at most 1), so the conversion cannot overflow; the test is written so that
// a NaN would take the floor too rather than reach the conversion.
//
// The rounding runs for every trail point, so it is done inline: for 0 <= v < 2^52, v + 2^52
// lies where doubles are one apart, so the sum is v rounded to a whole number, ties to even
// (in the round-to-nearest mode that every rounding rule here assumes), and taking 2^52 off
// again is exact. That is RoundHalfEven's result without the library call.
int FinishComponent(double v) {
  if (!(v >= ComponentFloor)) v = ComponentFloor;
  constexpr double TwoTo52 = 4503599627370496.0;
  if (v < TwoTo52) return static_cast<int>((v + TwoTo52) - TwoTo52);
  return static_cast<int>(sim::RoundHalfEven(v));
}

// The dot's colour: each component times DimFactor in single precision.
Colour DotColour(const sim::Particle& p, float dimFactor) {
  auto component = [dimFactor](std::int16_t c) {
    const float v = static_cast<float>(c) * dimFactor;
    return FinishComponent(v);
  };
  return RGB(component(p.Red), component(p.Green), component(p.Blue));
}

// A particle's components over TailMax: the first step of every trail point's colour, the
// same quotient for all of them.
struct TrailSteps {
  double Red, Green, Blue;
};

TrailSteps StepsOf(const sim::Particle& p, std::int16_t tailMax) {
  return TrailSteps{static_cast<double>(p.Red) / tailMax, static_cast<double>(p.Green) / tailMax,
                    static_cast<double>(p.Blue) / tailMax};
}

// A trail point's colour: the component scaled by age (w of TailMax) and by DimFactor, in
// double and in this order, (c / TailMax) x w x DimFactor; the order decides the last bit, and
// with it some ties in rounding.
Colour TrailColour(const TrailSteps& steps, float w, float dimFactor) {
  auto component = [&](double step) { return FinishComponent((step * w) * dimFactor); };
  return RGB(component(steps.Red), component(steps.Green), component(steps.Blue));
}

// The frame's geometry, read from the window before anything is drawn.
struct FrameView {
  float UnitsPerPixel;
  float OffsetX;
  float OffsetY;
};

FrameView ViewOf(const Canvas& Window, const platform::ScreenMetrics& screen,
                 const sim::World& w, const float& CenterX, const float& CenterY) {
  const double screenPixelsHigh = static_cast<double>(screen.Height) / screen.TwipsPerPixelY;
  const double screenPixelsWide = static_cast<double>(screen.Width) / screen.TwipsPerPixelX;
  const float ScreenDiagonal = sim::Sng(std::sqrt(screenPixelsHigh * screenPixelsHigh +
                                                  screenPixelsWide * screenPixelsWide));
  const double windowWide = Window.ScaleWidth();
  const double windowHigh = Window.ScaleHeight();
  const float WindowDiagonal =
      sim::Sng(std::sqrt(windowWide * windowWide + windowHigh * windowHigh));
  FrameView v;
  // Scale units per screen pixel, so dot sizes stay in pixels whatever scale the camera set.
  v.UnitsPerPixel = WindowDiagonal / ScreenDiagonal;

  const ViewShift shift = CenterCameraShift(Window, w, CenterX, CenterY);
  v.OffsetX = shift.X;
  v.OffsetY = shift.Y;
  return v;
}

// The pen of each particle: its width, and the DimFactor that its colours take. Made for every
// particle in index order: a sub-pixel particle dims every later particle of the frame up to
// the next sub-pixel one. DimFactor is set once per frame, not per particle; the carry-over is
// part of the saver's look.
ParticlePen PenOf(const sim::Particle& P, float UnitsPerPixel, float& DimFactor) {
  const float Diameter = sim::Sng(2.0 * std::sqrt(static_cast<double>(P.Mass) / sim::Pi));
  const float PixelSize = Diameter / UnitsPerPixel;

  // A NaN size fails both tests and reaches the surface as NaN, which draws one pixel wide.
  float penWidth;
  if (sim::Int(PixelSize) == 0) {
    DimFactor = PixelSize;
    penWidth = 1;
  } else {
    penWidth = PixelSize;
  }
  if (penWidth > PenCap) penWidth = PenCap;
  return ParticlePen{penWidth, DimFactor};
}

// A particle's trail (when trails are on) and dot, with its pen: onto the canvas itself, or
// through a painter's pen. Pen has the canvas's SetDrawWidth and PSet.
template <class Pen>
void DrawParticle(Pen& Window, const sim::Particle& P, const ParticlePen& pen,
                  const FrameView& view, const settings::Settings& S) {
  const float OffsetX = view.OffsetX;
  const float OffsetY = view.OffsetY;
  const float DimFactor = pen.DimFactor;
  Window.SetDrawWidth(pen.Width);

  const Colour dotColour = DotColour(P, DimFactor);
  if (S.TailTrail != 0) {
    const std::int16_t tailMax = S.TailMax;
    assert(tailMax < static_cast<std::int32_t>(P.Trail.size()));
    // With a one-point trail (TailMax 0) the ramp has no length to divide by. That point is
    // the newest one, so it takes the colour the ramp gives the newest point: the particle's
    // own colour times DimFactor, exactly as its dot.
    const TrailSteps steps = tailMax == 0 ? TrailSteps{} : StepsOf(P, tailMax);
    for (std::int32_t k = tailMax; k >= 0; --k) {
      const float age = static_cast<float>(tailMax - k);
      const Colour colour =
          tailMax == 0 ? dotColour : TrailColour(steps, age, DimFactor);
      const sim::TrailPoint& t = P.Trail[static_cast<std::size_t>(k)];
      Window.PSet(OffsetX + t.X, OffsetY + t.Y, colour);
    }
  }

  Window.PSet(OffsetX + P.X, OffsetY + P.Y, dotColour);
}

}  // namespace

ViewShift CenterCameraShift(const Canvas& Window, const sim::World& w, const float& CenterX,
                            const float& CenterY) {
  ViewShift shift;
  if (w.S.CenterCamera != 0) {
    // Whole units only: the scene moves in steps rather than shimmering by sub-pixel amounts.
    shift.X = sim::Sng(sim::RoundHalfEven(Window.ScaleWidth() / 2.0f - CenterX));
    shift.Y = sim::Sng(sim::RoundHalfEven(Window.ScaleHeight() / 2.0f - CenterY));
  }
  return shift;
}

void DrawFrame(Canvas& Window, const platform::ScreenMetrics& screen,
               const sim::World& w, const float& CenterX, const float& CenterY) {
  const FrameView view = ViewOf(Window, screen, w, CenterX, CenterY);
  Window.Cls();
  float DimFactor = 1;
  const std::int16_t particleMax = w.S.ParticleMax;
  assert(particleMax < static_cast<std::int32_t>(w.Particles.size()));
  for (std::int32_t i = 0; i <= particleMax; ++i) {
    const sim::Particle& P = w.Particles[static_cast<std::size_t>(i)];
    DrawParticle(Window, P, PenOf(P, view.UnitsPerPixel, DimFactor), view, w.S);
  }
}

void DrawFrame(Canvas& Window, const platform::ScreenMetrics& screen,
               const sim::World& w, const float& CenterX, const float& CenterY,
               FrameDrawing& drawing, core::ThreadPool* pool) {
  if (!Window.MergePen() || drawing.Painter.Ordered()) {
    DrawFrame(Window, screen, w, CenterX, CenterY);
    return;
  }
  const FrameView view = ViewOf(Window, screen, w, CenterX, CenterY);
  const std::size_t live = w.S.ParticleMax >= 0 ? static_cast<std::size_t>(w.S.ParticleMax) + 1 : 0;
  assert(live <= w.Particles.size());
  // The pens in index order first, for the carry-over; then the particles in any order.
  std::vector<ParticlePen>& pens = drawing.Pens;
  if (pens.size() < live) pens.resize(live);
  float DimFactor = 1;
  for (std::size_t i = 0; i < live; ++i) {
    pens[i] = PenOf(w.Particles[i], view.UnitsPerPixel, DimFactor);
  }
  // Every trail point and the dot.
  std::size_t dotsPerParticle = 1;
  if (w.S.TailTrail != 0 && w.S.TailMax >= 0) {
    dotsPerParticle += static_cast<std::size_t>(w.S.TailMax) + 1;
  }
  drawing.Painter.Paint(Window, pool, live, dotsPerParticle,
                        [&](std::size_t i, DotPainter::Pen& pen) {
                          DrawParticle(pen, w.Particles[i], pens[i], view, w.S);
                        });
  // The window's pen ends as the last particle's, as when each dot is painted in turn.
  if (live > 0) Window.SetDrawWidth(pens[live - 1].Width);
}

}  // namespace render
