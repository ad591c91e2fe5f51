#include "sim/collision.h"

#include <cmath>
#include <cstddef>

#include "sim/numeric.h"

namespace sim {
namespace {

struct Interval {
  double Lo;
  double Hi;
};

// The particle's path on one axis, from its back-projected coordinate to its current one,
// shifted towards lower coordinates by half its radius. Both bounds subtract the half radius,
// so the interval is moved, not widened: for equal radii the shifts cancel.
Interval SweptInterval(float c, float v, double r) {
  const float b = Sng(static_cast<double>(c) - v);
  const float mid = Sng((static_cast<double>(c) + b) / 2);
  const float half = Sng(std::fabs(static_cast<double>(c) - b) / 2);
  return Interval{static_cast<double>(mid) - half - r / 2, static_cast<double>(mid) + half - r / 2};
}

// Strict: intervals that only touch are not separated.
bool Separated(Interval a, Interval b) { return a.Lo > b.Hi || b.Lo > a.Hi; }

}  // namespace

double Radius(float mass) { return std::sqrt(mass / Pi); }

bool CheckCollision(const World& w, int i, int j) {
  const Particle& a = w.Particles[static_cast<std::size_t>(i)];
  const Particle& b = w.Particles[static_cast<std::size_t>(j)];
  const float dx = Sng(static_cast<double>(a.X) - b.X);
  const float dy = Sng(static_cast<double>(a.Y) - b.Y);
  const double ra = Radius(a.Mass);
  const double rb = Radius(b.Mass);
  const double dist = std::sqrt(static_cast<double>(dx) * dx + static_cast<double>(dy) * dy);
  if (dist < ra + rb) return true;
  if (dist > 2 * (ra + rb)) return false;
  if (Separated(SweptInterval(a.X, a.VX, ra), SweptInterval(b.X, b.VX, rb))) return false;
  if (Separated(SweptInterval(a.Y, a.VY, ra), SweptInterval(b.Y, b.VY, rb))) return false;
  return true;
}

}  // namespace sim
