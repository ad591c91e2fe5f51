#include "sim/motion.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstddef>

#include "sim/numeric.h"

namespace sim {
namespace {

constexpr double HorizontalSpeedDivisor = 15;
constexpr double VerticalSpeedDivisor = 10;
constexpr double BounceMargin = 5;
constexpr double BounceDamping = 0.9;

// Shifts every point one place towards the old end (the oldest is dropped) and records the
// position before this frame's move as the newest.
void ShiftTrail(Particle& p, std::int16_t tailMax) {
  if (tailMax < 0) return;  // no trail
  assert(p.Trail.size() == static_cast<std::size_t>(tailMax) + 1);
  std::copy_backward(p.Trail.begin(), p.Trail.end() - 1, p.Trail.end());
  p.Trail[0] = TrailPoint{p.X, p.Y};
}

// The limit is formed exactly; the stored value is that limit rounded to single, so whether
// the test compares with the exact or the rounded limit gives the same velocity.
float LimitSpeed(float v, double limit) {
  if (std::fabs(static_cast<double>(v)) > limit) return Sng(Sgn(v) * limit);
  return v;
}

// One axis of the wrap: at most one wrap per frame and axis.
float Wrap(float c, float extent) {
  if (c < 0) c = Sng(static_cast<double>(c) + extent);
  if (c > extent) c = Sng(static_cast<double>(c) - extent);
  return c;
}

// One axis of the bounce: the velocity is turned inwards and damped, the position is kept.
// On an extent below twice the margin both tests can hold; the second one wins. The far edge
// is the exact extent - 5 (not rounded to single: that differs only for extents below 4 units
// or of 2^24 units and more, and then the exact edge is the one meant).
float Bounce(float c, float v, float extent) {
  if (c < BounceMargin) v = Sng(std::fabs(static_cast<double>(v)) * BounceDamping);
  if (c > static_cast<double>(extent) - BounceMargin) {
    v = Sng(-std::fabs(static_cast<double>(v)) * BounceDamping);
  }
  return v;
}

void AccumulateCentre(const Particle& p, float totalMass, CameraValues& cam) {
  // When every mass is 0 so is TotalMass, and Mass * X / TotalMass is 0 / 0. Each particle
  // then has no weight in the centre, which stays where the reset put it.
  if (totalMass == 0) return;
  cam.CenterX = Sng(static_cast<double>(p.Mass) * p.X / totalMass + cam.CenterX);
  cam.CenterY = Sng(static_cast<double>(p.Mass) * p.Y / totalMass + cam.CenterY);
}

void TrackBounds(const Particle& p, CameraValues& cam) {
  if (p.X < cam.MinX) cam.MinX = p.X;
  if (p.X > cam.MaxX) cam.MaxX = p.X;
  if (p.Y < cam.MinY) cam.MinY = p.Y;
  if (p.Y > cam.MaxY) cam.MaxY = p.Y;
}

}  // namespace

void MoveParticles(World& w, float ScaleWidth, float ScaleHeight, CameraValues& cam) {
  const settings::Settings& s = w.S;
  const double limitX = ScaleWidth / HorizontalSpeedDivisor;
  const double limitY = ScaleHeight / VerticalSpeedDivisor;
  const int last = s.ParticleMax;
  assert(last < static_cast<int>(w.Particles.size()));
  for (int i = 0; i <= last; ++i) {
    Particle& p = w.Particles[static_cast<std::size_t>(i)];
    // Only exactly True records: other non-zero values leave the trails alone.
    if (s.TailTrail == True) ShiftTrail(p, s.TailMax);

    p.VX = Sng(static_cast<double>(p.VX) + p.AX);
    p.VY = Sng(static_cast<double>(p.VY) + p.AY);
    p.VX = LimitSpeed(p.VX, limitX);
    p.VY = LimitSpeed(p.VY, limitY);
    p.X = Sng(static_cast<double>(p.X) + p.VX);
    p.Y = Sng(static_cast<double>(p.Y) + p.VY);

    // One chain: only the first set flag acts, so a file that sets several gets the first.
    if (s.WrapScreen != 0) {
      p.X = Wrap(p.X, ScaleWidth);
      p.Y = Wrap(p.Y, ScaleHeight);
    } else if (s.Bounce != 0) {
      p.VX = Bounce(p.X, p.VX, ScaleWidth);
      p.VY = Bounce(p.Y, p.VY, ScaleHeight);
    } else if (s.CenterCamera != 0) {
      AccumulateCentre(p, w.TotalMass, cam);
    } else if (s.StretchToFit != 0) {
      TrackBounds(p, cam);
    }
  }
}

}  // namespace sim
