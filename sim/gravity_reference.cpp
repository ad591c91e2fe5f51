#include "sim/gravity.h"

#include <cassert>
#include <cmath>
#include <cstddef>
#include <vector>

#include "sim/numeric.h"

namespace sim {
namespace {

// One guarded accumulation step: acc + offset * (ratio / d^2) in double, skipped (acc kept)
// when the divisor is zero or the result does not fit in a single. The guard also absorbs an
// infinite or undefined ratio or offset, so no stored acceleration is ever NaN or infinite.
float Accumulate(float acc, float offset, float ratio, float d) {
  const double d2 = static_cast<double>(d) * d;
  if (d2 == 0) return acc;
  const double next = acc + offset * (ratio / d2);
  if (!FitsSingle(next)) return acc;
  return Sng(next);
}

}  // namespace

void ComputeGravityReference(World& w, std::int32_t ViewWidth, std::int32_t ViewHeight) {
  const settings::Settings& s = w.S;
  std::vector<Particle>& ps = w.Particles;
  const int last = s.ParticleMax;
  assert(last < static_cast<int>(ps.size()));
  for (int i = 0; i <= last; ++i) {
    const Particle& pi = ps[static_cast<std::size_t>(i)];
    float ax = 0;
    float ay = 0;
    for (int j = 0; j <= last; ++j) {
      if (j == i) continue;
      const Particle& pj = ps[static_cast<std::size_t>(j)];
      float dx = Sng(static_cast<double>(pj.X) - pi.X);
      float dy = Sng(static_cast<double>(pj.Y) - pi.Y);
      if (s.WrapScreen != 0) {
        // The view terms cancel: the offsets become three times the plain ones (up to
        // rounding), not the nearest image.
        dx = Sng(dx + ((static_cast<double>(pj.X) + ViewWidth) - pi.X));
        dx = Sng(dx + ((static_cast<double>(pj.X) - ViewWidth) - pi.X));
        dy = Sng(dy + ((static_cast<double>(pj.Y) + ViewHeight) - pi.Y));
        dy = Sng(dy + ((static_cast<double>(pj.Y) - ViewHeight) - pi.Y));
      }
      // A pulled particle of mass 0 has no defined ratio (x / 0): its steps for this pair
      // fail like any other failed step, so such a particle gets no acceleration at all.
      // A ratio too large for a single (a tiny Mass(i)) is treated the same way.
      const double quotient = static_cast<double>(pj.Mass) / pi.Mass;
      if (!FitsSingle(quotient)) continue;
      float ratio = Sng(quotient);
      const float d = Sng(std::sqrt(static_cast<double>(dx) * dx + static_cast<double>(dy) * dy));
      if (s.LineUp != 0) {
        ratio = Sng(static_cast<double>(ratio) * Sgn(i - j));
      } else if (pi.GravityPhase != pj.GravityPhase) {
        ratio = -ratio;
      }
      if (s.WrapScreen != 0) ratio = Sng(static_cast<double>(ratio) * 4);
      ax = Accumulate(ax, dx, ratio, d);
      ay = Accumulate(ay, dy, ratio, d);
    }
    Particle& out = ps[static_cast<std::size_t>(i)];
    out.AX = ax;
    out.AY = ay;
  }
}

}  // namespace sim
