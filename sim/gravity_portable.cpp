#include <algorithm>
#include <cmath>

#include "sim/gravity_kernel.h"
#include "sim/numeric.h"

namespace sim::detail {
namespace {

// The j loop of one block over [jBegin, jEnd), for the pulled particles i0 .. iEnd - 1, with
// j outermost so that each lane's accumulator sees its j in increasing order.
//
// Two shortcuts are exact. dx = Sng(X(j) - X(i)) and the ratio Sng(Mass(j) / Mass(i)) are one
// IEEE operation on two singles: the double result rounded to single is the correctly rounded
// single result, because double's 53 bits are at least 2 x 24 + 2 (double rounding is
// innocuous for +, -, *, / and sqrt), overflow and underflow included. So the single
// operation gives the same bits. The same holds for ratio x 4 and for the sign change.
template <bool Wrap, bool LineUp>
void Range(const GravityColumns& c, int i0, int iEnd, int jBegin, int jEnd, float* ax,
           float* ay) {
  for (int j = jBegin; j < jEnd; ++j) {
    for (int i = i0; i < iEnd; ++i) {
      if (i == j) continue;
      const int k = i - i0;
      float dx = c.X[j] - c.X[i];
      float dy = c.Y[j] - c.Y[i];
      if constexpr (Wrap) {
        dx = Sng(dx + (c.XPlus[j] - c.X[i]));
        dx = Sng(dx + (c.XMinus[j] - c.X[i]));
        dy = Sng(dy + (c.YPlus[j] - c.Y[i]));
        dy = Sng(dy + (c.YMinus[j] - c.Y[i]));
      }
      float ratio = c.Mass[j] / c.Mass[i];
      // An undefined or out-of-range ratio (a pulled mass of 0, or a tiny one) fails the pair.
      if (!std::isfinite(ratio)) continue;
      if constexpr (LineUp) {
        if (j > i) ratio = -ratio;
      } else {
        if (c.Phase[i] != c.Phase[j]) ratio = -ratio;
      }
      if constexpr (Wrap) ratio = ratio * 4.0f;
      const float d = Sng(std::sqrt(static_cast<double>(dx) * dx + static_cast<double>(dy) * dy));
      const double d2 = static_cast<double>(d) * d;
      if (d2 == 0) continue;
      const double q = ratio / d2;
      const double nextX = ax[k] + dx * q;
      if (FitsSingle(nextX)) ax[k] = Sng(nextX);
      const double nextY = ay[k] + dy * q;
      if (FitsSingle(nextY)) ay[k] = Sng(nextY);
    }
  }
}

template <bool Wrap, bool LineUp>
void Blocks(const GravityColumns& c, int firstBlock, int endBlock) {
  for (int b = firstBlock; b < endBlock; ++b) {
    const int i0 = b * GravityBlock;
    const int iEnd = std::min(i0 + GravityBlock, c.Count);
    float ax[GravityBlock] = {};
    float ay[GravityBlock] = {};
    Range<Wrap, LineUp>(c, i0, iEnd, 0, c.Count, ax, ay);
    std::copy(ax, ax + GravityBlock, c.AX + i0);
    std::copy(ay, ay + GravityBlock, c.AY + i0);
  }
}

}  // namespace

void GravityBlocksPortable(const GravityColumns& c, int firstBlock, int endBlock) {
  if (c.Wrap) {
    if (c.LineUp) Blocks<true, true>(c, firstBlock, endBlock);
    else Blocks<true, false>(c, firstBlock, endBlock);
  } else {
    if (c.LineUp) Blocks<false, true>(c, firstBlock, endBlock);
    else Blocks<false, false>(c, firstBlock, endBlock);
  }
}

}  // namespace sim::detail
