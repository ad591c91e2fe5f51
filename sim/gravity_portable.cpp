// The portable gravity kernel: plain C++ in the shape of the AVX2 kernel, eight pulled
// particles per block, whose lanes are independent work that the processor overlaps. The
// compiler's own vectoriser is kept off for this file (see sim/CMakeLists.txt): GCC 12 turned
// these loops into code that dropped roundings, and these bits must not depend on the
// compiler's options.

#include <algorithm>
#include <cmath>

#include "sim/gravity_kernel.h"
#include "sim/numeric.h"

namespace sim::detail {
namespace {

constexpr int L = GravityBlock;

// The block's pulled particles and the sums of its lanes.
struct Lanes {
  float x[L], y[L], mass[L], phase[L];
  double ax[L], ay[L];  // singles' values, kept in double between steps
};

// What storing into a Single does, kept in a double.
inline double RoundToSingle(double v) { return static_cast<double>(static_cast<float>(v)); }

// One j for the lanes, each lane the scalar step of its own i. Two shortcuts are exact: the
// offsets, the ratio, its sign and the factor 4 are each one IEEE operation on singles, and
// the double result rounded to single is the single result because 53 >= 2 x 24 + 2 (double
// rounding is innocuous for +, -, *, / and sqrt), overflow and underflow included.
//
// Guarded, the step keeps the scalar guards: a pair whose ratio is not a finite single is
// skipped, and each accumulation is skipped when d2 is zero or its result does not fit. The
// pair j = i (only inside the block, iLo <= j < iHi) is skipped too. Unguarded, the step is
// taken anyway; a step the guards would skip always leaves a non-finite sum, which later
// steps keep non-finite (see the AVX2 kernel), and the block is then done again guarded.
template <bool Wrap, bool LineUp, bool Guarded>
inline void Step(const GravityColumns& c, int j, int i0, float flipAll, Lanes& s) {
  const float xj = c.X[j], yj = c.Y[j], mj = c.Mass[j], phj = c.Phase[j];
  for (int k = 0; k < L; ++k) {
    float dx = xj - s.x[k];
    float dy = yj - s.y[k];
    float ratio = mj / s.mass[k];
    bool take = true;
    if constexpr (Guarded) take = std::isfinite(ratio) && i0 + k != j;
    if constexpr (LineUp) {
      // Sgn(i - j) is -1 for i < j; flipAll carries the sign outside the block.
      if constexpr (Guarded) ratio = i0 + k < j ? -ratio : ratio;
      else ratio = ratio * flipAll;
    } else {
      ratio = s.phase[k] != phj ? -ratio : ratio;
    }
    if constexpr (Wrap) ratio = ratio * 4.0f;
    double dxd = dx, dyd = dy;
    if constexpr (Wrap) {
      dxd = RoundToSingle(dxd + (c.XPlus[j] - s.x[k]));
      dxd = RoundToSingle(dxd + (c.XMinus[j] - s.x[k]));
      dyd = RoundToSingle(dyd + (c.YPlus[j] - s.y[k]));
      dyd = RoundToSingle(dyd + (c.YMinus[j] - s.y[k]));
    }
    // Squares of singles are exact in double; their sum and the root round once each.
    const double d = RoundToSingle(std::sqrt(dxd * dxd + dyd * dyd));
    const double d2 = d * d;
    const double q = static_cast<double>(ratio) / d2;
    const double nextX = s.ax[k] + dxd * q;
    const double nextY = s.ay[k] + dyd * q;
    if constexpr (Guarded) {
      // "Divisor zero" as the scalar test reads it (a NaN d2 goes on to fail the range test).
      if (take && !(d2 == 0)) {
        if (FitsSingle(nextX)) s.ax[k] = RoundToSingle(nextX);
        if (FitsSingle(nextY)) s.ay[k] = RoundToSingle(nextY);
      }
    } else {
      s.ax[k] = RoundToSingle(nextX);
      s.ay[k] = RoundToSingle(nextY);
    }
  }
}

// The sums over all j: below the block every lane has i > j (Sgn +1), above it every real
// lane has i < j; the pairs inside the block, j = i among them, are always guarded.
template <bool Wrap, bool LineUp, bool Guarded>
void BlockSums(const GravityColumns& c, int i0, int iEnd, Lanes& s) {
  std::fill(s.ax, s.ax + L, 0.0);
  std::fill(s.ay, s.ay + L, 0.0);
  for (int j = 0; j < i0; ++j) Step<Wrap, LineUp, Guarded>(c, j, i0, 1.0f, s);
  for (int j = i0; j < iEnd; ++j) Step<Wrap, LineUp, true>(c, j, i0, 1.0f, s);
  for (int j = iEnd; j < c.Count; ++j) Step<Wrap, LineUp, Guarded>(c, j, i0, -1.0f, s);
}

bool AllFinite(const Lanes& s) {
  bool finite = true;
  for (int k = 0; k < L; ++k) finite = finite && std::isfinite(s.ax[k]) && std::isfinite(s.ay[k]);
  return finite;
}

template <bool Wrap, bool LineUp>
void Blocks(const GravityColumns& c, int firstBlock, int endBlock) {
  for (int b = firstBlock; b < endBlock; ++b) {
    const int i0 = b * L;
    const int iEnd = std::min(i0 + L, c.Count);
    Lanes s;
    std::copy(c.X + i0, c.X + i0 + L, s.x);
    std::copy(c.Y + i0, c.Y + i0 + L, s.y);
    std::copy(c.Mass + i0, c.Mass + i0 + L, s.mass);
    std::copy(c.Phase + i0, c.Phase + i0 + L, s.phase);
    // Most blocks never meet a guard: the unguarded steps then give the guarded bits.
    BlockSums<Wrap, LineUp, false>(c, i0, iEnd, s);
    if (!AllFinite(s)) BlockSums<Wrap, LineUp, true>(c, i0, iEnd, s);
    for (int k = 0; k < L; ++k) {
      c.AX[i0 + k] = static_cast<float>(s.ax[k]);
      c.AY[i0 + k] = static_cast<float>(s.ay[k]);
    }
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
