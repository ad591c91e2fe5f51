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
// steps keep non-finite (see gravity_vector_kernel.h), and the block is then done again guarded.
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

// The block's particles from b0 on into the lanes, as the block kernel and both sides of a
// tile read them.
inline void LoadLanes(const GravityColumns& c, int b0, Lanes& lanes) {
  std::copy(c.X + b0, c.X + b0 + L, lanes.x);
  std::copy(c.Y + b0, c.Y + b0 + L, lanes.y);
  std::copy(c.Mass + b0, c.Mass + b0 + L, lanes.mass);
  std::copy(c.Phase + b0, c.Phase + b0 + L, lanes.phase);
}

template <bool Wrap, bool LineUp>
void Blocks(const GravityColumns& c, int firstBlock, int endBlock) {
  for (int b = firstBlock; b < endBlock; ++b) {
    const int i0 = b * L;
    const int iEnd = std::min(i0 + L, c.Count);
    Lanes s;
    LoadLanes(c, i0, s);
    // Most blocks never meet a guard: the unguarded steps then give the guarded bits.
    BlockSums<Wrap, LineUp, false>(c, i0, iEnd, s);
    if (!AllFinite(s)) BlockSums<Wrap, LineUp, true>(c, i0, iEnd, s);
    for (int k = 0; k < L; ++k) {
      c.AX[i0 + k] = static_cast<float>(s.ax[k]);
      c.AY[i0 + k] = static_cast<float>(s.ay[k]);
    }
  }
}

// The sums of one block as the pair kernel keeps them between tiles.
void LoadSums(const GravityColumns& c, int b0, double (&ax)[L], double (&ay)[L]) {
  const GravitySums& g = c.Sums[b0 / L];
  std::copy(g.X, g.X + L, ax);
  std::copy(g.Y, g.Y + L, ay);
}

void StoreSums(const GravityColumns& c, int b0, const double (&ax)[L], const double (&ay)[L]) {
  GravitySums& g = c.Sums[b0 / L];
  std::copy(ax, ax + L, g.X);
  std::copy(ay, ay + L, g.Y);
}

// One side's ratio as the block kernel forms it: Mass(j) / Mass(i), negated for differing
// phases or, with LineUp, for pulled particles below the puller (negate), times 4 with the wrap.
template <bool Wrap, bool LineUp>
inline float SideRatio(float massJ, float massI, float phaseJ, float phaseI, bool negate) {
  float ratio = massJ / massI;
  if constexpr (LineUp) ratio = negate ? -ratio : ratio;
  else ratio = phaseI != phaseJ ? -ratio : ratio;
  if constexpr (Wrap) ratio = ratio * 4.0f;
  return ratio;
}

// The offset from particle i to particle j (j minus i) as the block kernel forms it.
template <bool Wrap>
inline void Offsets(const GravityColumns& c, int i, int j, double& dxd, double& dyd) {
  const float dx = c.X[j] - c.X[i];
  const float dy = c.Y[j] - c.Y[i];
  dxd = dx;
  dyd = dy;
  if constexpr (Wrap) {
    dxd = RoundToSingle(dxd + (c.XPlus[j] - c.X[i]));
    dxd = RoundToSingle(dxd + (c.XMinus[j] - c.X[i]));
    dyd = RoundToSingle(dyd + (c.YPlus[j] - c.Y[i]));
    dyd = RoundToSingle(dyd + (c.YMinus[j] - c.Y[i]));
  }
}

// Tile (a, b), a < b, unguarded: first the row block's sums over the column block's n real
// particles (j > i: Sgn(i - j) = -1 under LineUp), keeping each pair's d2 and sum of squares;
// then the column block's sums over the row block's particles (i < j: +1), with the same d2
// wherever the two sums of squares agree (always without the wrap, where the offsets are the
// first side's negated exactly).
template <bool Wrap, bool LineUp>
void Tile(const GravityColumns& c, int a0, int b0, int n, double (&rx)[L], double (&ry)[L],
          double (&cx)[L], double (&cy)[L], GravityRootCount& count) {
  double d2s[L][L];   // [j][i]
  double sums[L][L];
  for (int t = 0; t < n; ++t) {
    const int j = b0 + t;
    for (int k = 0; k < L; ++k) {
      const int i = a0 + k;
      double dxd, dyd;
      Offsets<Wrap>(c, i, j, dxd, dyd);
      const float ratio = SideRatio<Wrap, LineUp>(c.Mass[j], c.Mass[i], c.Phase[j], c.Phase[i], true);
      const double sum = dxd * dxd + dyd * dyd;
      const double d = RoundToSingle(std::sqrt(sum));
      const double d2 = d * d;
      d2s[t][k] = d2;
      sums[t][k] = sum;
      const double q = static_cast<double>(ratio) / d2;
      rx[k] = RoundToSingle(rx[k] + dxd * q);
      ry[k] = RoundToSingle(ry[k] + dyd * q);
    }
  }
  for (int k = 0; k < L; ++k) {
    const int i = a0 + k;
    for (int t = 0; t < n; ++t) {
      const int j = b0 + t;
      double dxd, dyd;
      Offsets<Wrap>(c, j, i, dxd, dyd);
      const float ratio = SideRatio<Wrap, LineUp>(c.Mass[i], c.Mass[j], c.Phase[i], c.Phase[j], false);
      double d2 = d2s[t][k];
      if constexpr (Wrap) {
        const double sum = dxd * dxd + dyd * dyd;
        // A NaN is taken again too; its root is NaN either way.
        if (!(sum == sums[t][k])) {
          const double d = RoundToSingle(std::sqrt(sum));
          d2 = d * d;
          ++count.SecondRoots;
        }
      }
      const double q = static_cast<double>(ratio) / d2;
      cx[t] = RoundToSingle(cx[t] + dxd * q);
      cy[t] = RoundToSingle(cy[t] + dyd * q);
    }
  }
  count.Pairs += L * n;
}

template <bool Wrap, bool LineUp>
GravityRootCount Pairs(const GravityColumns& c, int firstRow, int endRow, int firstCol,
                       int endCol) {
  GravityRootCount count;
  for (int b = firstCol; b < endCol; ++b) {
    const int b0 = b * L;
    const int bEnd = std::min(b0 + L, c.Count);
    Lanes q;
    LoadLanes(c, b0, q);
    LoadSums(c, b0, q.ax, q.ay);
    for (int a = firstRow; a < std::min(endRow, b + 1); ++a) {
      if (a == b) {
        // The pairs inside the block, each side on its own as the block kernel takes them.
        for (int j = b0; j < bEnd; ++j) Step<Wrap, LineUp, true>(c, j, b0, 1.0f, q);
        continue;
      }
      double rx[L], ry[L];
      LoadSums(c, a * L, rx, ry);
      Tile<Wrap, LineUp>(c, a * L, b0, bEnd - b0, rx, ry, q.ax, q.ay, count);
      StoreSums(c, a * L, rx, ry);
    }
    StoreSums(c, b0, q.ax, q.ay);
  }
  return count;
}

}  // namespace

GravityRootCount GravityPairsPortable(const GravityColumns& c, int firstRow, int endRow,
                                      int firstCol, int endCol) {
  return WithRules(c, [&](auto wrap, auto lineUp) {
    return Pairs<wrap, lineUp>(c, firstRow, endRow, firstCol, endCol);
  });
}

void GravityBlocksPortable(const GravityColumns& c, int firstBlock, int endBlock) {
  WithRules(c, [&](auto wrap, auto lineUp) { Blocks<wrap, lineUp>(c, firstBlock, endBlock); });
}

}  // namespace sim::detail
