// The AVX2 gravity kernel. Only the functions marked with the target attribute use AVX2, and
// they are reached only through Avx2Usable(): compiling the whole file with -mavx2 would let
// the compiler place AVX2 code in inline functions that the rest of the program shares.
// No FMA: the target is "avx2" alone, and every product is rounded before its sum, as the
// scalar loop does (-ffp-contract=off keeps the compiler from fusing them anywhere).

#include "sim/gravity_kernel.h"

#include <cstdint>

#if defined(__x86_64__) && defined(__GNUC__)
#define VORNEL_GRAVITY_AVX2 1
#include <immintrin.h>
#else
#define VORNEL_GRAVITY_AVX2 0
#endif

namespace sim::detail {

#if VORNEL_GRAVITY_AVX2
namespace {

#define VORNEL_AVX2 __attribute__((target("avx2")))

// The block's pulled particles: lane k holds particle i0 + k.
struct Pulled {
  __m256 X, Y, Mass, Phase, Index;
  __m256d XD[2], YD[2];  // the coordinates as doubles, for the wrap terms
};

// The accumulators ax and ay of the eight lanes, as doubles that always hold a single's value.
struct Sums {
  __m256d AX[2], AY[2];
};

template <int H>
VORNEL_AVX2 inline __m128 Half(__m256 v) {
  if constexpr (H == 0) return _mm256_castps256_ps128(v);
  else return _mm256_extractf128_ps(v, 1);
}

// What storing into a Single does: round to nearest single, here kept in a double lane.
VORNEL_AVX2 inline __m256d RoundToSingle(__m256d v) { return _mm256_cvtps_pd(_mm256_cvtpd_ps(v)); }

// One guarded step acc + offset * q. It fits in a single exactly when its magnitude is below
// the midpoint between the largest single and 2^128 (2^128 - 2^103, a double): from there on
// it rounds to infinity (the largest single's last bit is odd, so the tie goes up). A NaN fails
// the ordered comparison. A failed step keeps the accumulator by a blend, not by adding 0, so
// a -0 stays -0.
VORNEL_AVX2 inline __m256d Accumulate(__m256d acc, __m256d offset, __m256d q, __m256d stepOk) {
  const __m256d next = _mm256_add_pd(acc, _mm256_mul_pd(offset, q));
  const __m256d magnitude = _mm256_andnot_pd(_mm256_set1_pd(-0.0), next);
  const __m256d fits = _mm256_cmp_pd(magnitude, _mm256_set1_pd(0x1.fffffep127 + 0x1p103), _CMP_LT_OQ);
  return _mm256_blendv_pd(acc, RoundToSingle(next), _mm256_and_pd(stepOk, fits));
}

// The double-precision part of one pair step for lanes 4H .. 4H + 3. Guarded, it is the
// scalar step with its two guards. Unguarded, a step that the guards would skip is taken
// anyway, and it always leaves a non-finite accumulator, which later steps keep non-finite:
// a non-finite ratio makes q non-finite; d2 = 0 happens only for dx = dy = 0 (a non-zero
// offset squares to at least 2^-298, whose root is at least 2^-149), and 0 x (r / 0) is NaN;
// a sum that does not fit rounds to an infinity or is NaN. The block is then done again,
// guarded (see Blocks).
template <bool Wrap, bool Guarded, int H>
VORNEL_AVX2 inline void HalfStep(const GravityColumns& c, int j, const Pulled& p, __m256 dx,
                                 __m256 dy, __m256 ratio, __m256 take, Sums& s) {
  __m256d dxd = _mm256_cvtps_pd(Half<H>(dx));
  __m256d dyd = _mm256_cvtps_pd(Half<H>(dy));
  if constexpr (Wrap) {
    dxd = RoundToSingle(_mm256_add_pd(dxd, _mm256_sub_pd(_mm256_set1_pd(c.XPlus[j]), p.XD[H])));
    dxd = RoundToSingle(_mm256_add_pd(dxd, _mm256_sub_pd(_mm256_set1_pd(c.XMinus[j]), p.XD[H])));
    dyd = RoundToSingle(_mm256_add_pd(dyd, _mm256_sub_pd(_mm256_set1_pd(c.YPlus[j]), p.YD[H])));
    dyd = RoundToSingle(_mm256_add_pd(dyd, _mm256_sub_pd(_mm256_set1_pd(c.YMinus[j]), p.YD[H])));
  }
  const __m256d r = _mm256_cvtps_pd(Half<H>(ratio));
  // Squares of singles are exact in double; their sum and the root round once each.
  const __m256d sum = _mm256_add_pd(_mm256_mul_pd(dxd, dxd), _mm256_mul_pd(dyd, dyd));
  const __m256d d = RoundToSingle(_mm256_sqrt_pd(sum));
  const __m256d d2 = _mm256_mul_pd(d, d);
  const __m256d q = _mm256_div_pd(r, d2);
  if constexpr (Guarded) {
    // The single-lane mask widened to double lanes (all ones stays all ones).
    const __m256d takeD =
        _mm256_castsi256_pd(_mm256_cvtepi32_epi64(_mm_castps_si128(Half<H>(take))));
    // "Divisor zero" as the scalar test reads it: a NaN d2 is not zero and goes on to fail
    // the range test instead.
    const __m256d stepOk =
        _mm256_and_pd(takeD, _mm256_cmp_pd(d2, _mm256_setzero_pd(), _CMP_NEQ_UQ));
    s.AX[H] = Accumulate(s.AX[H], dxd, q, stepOk);
    s.AY[H] = Accumulate(s.AY[H], dyd, q, stepOk);
  } else {
    s.AX[H] = RoundToSingle(_mm256_add_pd(s.AX[H], _mm256_mul_pd(dxd, q)));
    s.AY[H] = RoundToSingle(_mm256_add_pd(s.AY[H], _mm256_mul_pd(dyd, q)));
  }
}

// One j for all eight lanes. Outside the block (Middle false) no lane is j, and with LineUp
// the sign of every lane is the same: flipAll. The single operations (the offsets, the ratio,
// its sign and the factor 4) give the bits of the double operations rounded to single: one
// IEEE operation on singles, and 53 >= 2 x 24 + 2 makes the double rounding innocuous.
template <bool Wrap, bool LineUp, bool Guarded, bool Middle>
VORNEL_AVX2 inline void Step(const GravityColumns& c, int j, const Pulled& p, __m256 flipAll,
                             Sums& s) {
  static_assert(Guarded || !Middle, "the pair j = i is skipped only by the guarded step");
  const __m256 signBit = _mm256_set1_ps(-0.0f);
  const __m256 dx = _mm256_sub_ps(_mm256_set1_ps(c.X[j]), p.X);
  const __m256 dy = _mm256_sub_ps(_mm256_set1_ps(c.Y[j]), p.Y);
  __m256 ratio = _mm256_div_ps(_mm256_set1_ps(c.Mass[j]), p.Mass);
  // A pair whose ratio is not a finite single (a pulled mass of 0, or a tiny one) is skipped.
  __m256 take = _mm256_setzero_ps();
  if constexpr (Guarded) {
    take = _mm256_cmp_ps(_mm256_andnot_ps(signBit, ratio), _mm256_set1_ps(__builtin_inff()),
                         _CMP_LT_OQ);
  }
  __m256 flip = flipAll;
  if constexpr (Middle) {
    const __m256 jv = _mm256_set1_ps(static_cast<float>(j));
    take = _mm256_and_ps(take, _mm256_cmp_ps(p.Index, jv, _CMP_NEQ_OQ));
    // Sgn(i - j) is -1 for the lanes below j.
    if constexpr (LineUp) flip = _mm256_and_ps(_mm256_cmp_ps(p.Index, jv, _CMP_LT_OQ), signBit);
  }
  if constexpr (!LineUp) {
    flip = _mm256_and_ps(_mm256_cmp_ps(p.Phase, _mm256_set1_ps(c.Phase[j]), _CMP_NEQ_OQ), signBit);
  }
  ratio = _mm256_xor_ps(ratio, flip);
  if constexpr (Wrap) ratio = _mm256_mul_ps(ratio, _mm256_set1_ps(4.0f));
  HalfStep<Wrap, Guarded, 0>(c, j, p, dx, dy, ratio, take, s);
  HalfStep<Wrap, Guarded, 1>(c, j, p, dx, dy, ratio, take, s);
}

// True when every lane of the four sums is finite.
VORNEL_AVX2 inline bool AllFinite(const Sums& s) {
  const __m256d inf = _mm256_set1_pd(__builtin_inf());
  const __m256d absMask = _mm256_set1_pd(-0.0);
  __m256d ok = _mm256_cmp_pd(_mm256_andnot_pd(absMask, s.AX[0]), inf, _CMP_LT_OQ);
  ok = _mm256_and_pd(ok, _mm256_cmp_pd(_mm256_andnot_pd(absMask, s.AX[1]), inf, _CMP_LT_OQ));
  ok = _mm256_and_pd(ok, _mm256_cmp_pd(_mm256_andnot_pd(absMask, s.AY[0]), inf, _CMP_LT_OQ));
  ok = _mm256_and_pd(ok, _mm256_cmp_pd(_mm256_andnot_pd(absMask, s.AY[1]), inf, _CMP_LT_OQ));
  return _mm256_movemask_pd(ok) == 0xf;
}

// The sums of one block over all j: below the block every lane has i > j (Sgn +1); above it
// every real lane has i < j. The pairs inside the block, with j = i among them, are always
// guarded.
template <bool Wrap, bool LineUp, bool Guarded>
VORNEL_AVX2 inline Sums BlockSums(const GravityColumns& c, const Pulled& p, int i0, int iEnd) {
  const __m256 noFlip = _mm256_setzero_ps();
  const __m256 flipEvery = _mm256_set1_ps(-0.0f);
  Sums s;
  s.AX[0] = s.AX[1] = s.AY[0] = s.AY[1] = _mm256_setzero_pd();
  for (int j = 0; j < i0; ++j) Step<Wrap, LineUp, Guarded, false>(c, j, p, noFlip, s);
  for (int j = i0; j < iEnd; ++j) Step<Wrap, LineUp, true, true>(c, j, p, noFlip, s);
  for (int j = iEnd; j < c.Count; ++j) Step<Wrap, LineUp, Guarded, false>(c, j, p, flipEvery, s);
  return s;
}

// The block's particles as the block kernel and both sides of a tile read them: lane k holds
// particle b0 + k.
VORNEL_AVX2 inline Pulled LoadBlock(const GravityColumns& c, int b0) {
  const __m256 laneIndex = _mm256_setr_ps(0, 1, 2, 3, 4, 5, 6, 7);
  Pulled p;
  p.X = _mm256_loadu_ps(c.X + b0);
  p.Y = _mm256_loadu_ps(c.Y + b0);
  p.Mass = _mm256_loadu_ps(c.Mass + b0);
  p.Phase = _mm256_loadu_ps(c.Phase + b0);
  p.Index = _mm256_add_ps(_mm256_set1_ps(static_cast<float>(b0)), laneIndex);
  p.XD[0] = _mm256_cvtps_pd(Half<0>(p.X));
  p.XD[1] = _mm256_cvtps_pd(Half<1>(p.X));
  p.YD[0] = _mm256_cvtps_pd(Half<0>(p.Y));
  p.YD[1] = _mm256_cvtps_pd(Half<1>(p.Y));
  return p;
}

template <bool Wrap, bool LineUp>
VORNEL_AVX2 void Blocks(const GravityColumns& c, int firstBlock, int endBlock) {
  for (int b = firstBlock; b < endBlock; ++b) {
    const int i0 = b * GravityBlock;
    const int iEnd = i0 + GravityBlock < c.Count ? i0 + GravityBlock : c.Count;
    const Pulled p = LoadBlock(c, i0);
    // Most blocks never meet a guard: the unguarded steps then give the guarded bits. A
    // non-finite sum shows that some step of the block would have been skipped.
    Sums s = BlockSums<Wrap, LineUp, false>(c, p, i0, iEnd);
    if (!AllFinite(s)) s = BlockSums<Wrap, LineUp, true>(c, p, i0, iEnd);
    // The lanes hold singles' values, so this conversion is exact.
    _mm256_storeu_ps(c.AX + i0, _mm256_set_m128(_mm256_cvtpd_ps(s.AX[1]), _mm256_cvtpd_ps(s.AX[0])));
    _mm256_storeu_ps(c.AY + i0, _mm256_set_m128(_mm256_cvtpd_ps(s.AY[1]), _mm256_cvtpd_ps(s.AY[0])));
  }
}

VORNEL_AVX2 inline Sums LoadSums(const GravityColumns& c, int b0) {
  const GravitySums& g = c.Sums[b0 / GravityBlock];
  Sums s;
  s.AX[0] = _mm256_load_pd(g.X);
  s.AX[1] = _mm256_load_pd(g.X + 4);
  s.AY[0] = _mm256_load_pd(g.Y);
  s.AY[1] = _mm256_load_pd(g.Y + 4);
  return s;
}

VORNEL_AVX2 inline void StoreSums(const GravityColumns& c, int b0, const Sums& s) {
  GravitySums& g = c.Sums[b0 / GravityBlock];
  _mm256_store_pd(g.X, s.AX[0]);
  _mm256_store_pd(g.X + 4, s.AX[1]);
  _mm256_store_pd(g.Y, s.AY[0]);
  _mm256_store_pd(g.Y + 4, s.AY[1]);
}

// The distances of one tile, row t holding one particle of the side that was broadcast: d2
// (the square of the single d) and, with the wrap, the sum of squares that d is the root of.
struct alignas(32) TileValues {
  double D2[GravityBlock][GravityBlock];
  double Sum[GravityBlock][GravityBlock];
};

// Transposes the 4 x 4 quarter (r, k) of m into the quarter (k, r) of t.
VORNEL_AVX2 inline void TransposeQuarter(const double (&m)[GravityBlock][GravityBlock],
                                         double (&t)[GravityBlock][GravityBlock], int r, int k) {
  const __m256d r0 = _mm256_load_pd(&m[4 * r + 0][4 * k]);
  const __m256d r1 = _mm256_load_pd(&m[4 * r + 1][4 * k]);
  const __m256d r2 = _mm256_load_pd(&m[4 * r + 2][4 * k]);
  const __m256d r3 = _mm256_load_pd(&m[4 * r + 3][4 * k]);
  const __m256d t0 = _mm256_unpacklo_pd(r0, r1);
  const __m256d t1 = _mm256_unpackhi_pd(r0, r1);
  const __m256d t2 = _mm256_unpacklo_pd(r2, r3);
  const __m256d t3 = _mm256_unpackhi_pd(r2, r3);
  _mm256_store_pd(&t[4 * k + 0][4 * r], _mm256_permute2f128_pd(t0, t2, 0x20));
  _mm256_store_pd(&t[4 * k + 1][4 * r], _mm256_permute2f128_pd(t1, t3, 0x20));
  _mm256_store_pd(&t[4 * k + 2][4 * r], _mm256_permute2f128_pd(t0, t2, 0x31));
  _mm256_store_pd(&t[4 * k + 3][4 * r], _mm256_permute2f128_pd(t1, t3, 0x31));
}

VORNEL_AVX2 inline void Transpose(const double (&m)[GravityBlock][GravityBlock],
                                  double (&t)[GravityBlock][GravityBlock]) {
  for (int r = 0; r < 2; ++r) {
    for (int k = 0; k < 2; ++k) TransposeQuarter(m, t, r, k);
  }
}

// The first side of a tile, lanes 4H .. 4H + 3 of the row block against particle j: the step
// of the block kernel, unguarded, keeping d2 and the sum of squares for the other side.
template <bool Wrap, int H>
VORNEL_AVX2 inline void RowHalf(const GravityColumns& c, int j, const Pulled& p, __m256 dx,
                                __m256 dy, __m256d ratio, Sums& s, double* d2Out, double* sumOut,
                                bool take) {
  __m256d dxd = _mm256_cvtps_pd(Half<H>(dx));
  __m256d dyd = _mm256_cvtps_pd(Half<H>(dy));
  if constexpr (Wrap) {
    dxd = RoundToSingle(_mm256_add_pd(dxd, _mm256_sub_pd(_mm256_set1_pd(c.XPlus[j]), p.XD[H])));
    dxd = RoundToSingle(_mm256_add_pd(dxd, _mm256_sub_pd(_mm256_set1_pd(c.XMinus[j]), p.XD[H])));
    dyd = RoundToSingle(_mm256_add_pd(dyd, _mm256_sub_pd(_mm256_set1_pd(c.YPlus[j]), p.YD[H])));
    dyd = RoundToSingle(_mm256_add_pd(dyd, _mm256_sub_pd(_mm256_set1_pd(c.YMinus[j]), p.YD[H])));
  }
  const __m256d sum = _mm256_add_pd(_mm256_mul_pd(dxd, dxd), _mm256_mul_pd(dyd, dyd));
  const __m256d d = RoundToSingle(_mm256_sqrt_pd(sum));
  const __m256d d2 = _mm256_mul_pd(d, d);
  _mm256_store_pd(d2Out + 4 * H, d2);
  if constexpr (Wrap) _mm256_store_pd(sumOut + 4 * H, sum);
  if (!take) return;
  const __m256d q = _mm256_div_pd(ratio, d2);
  s.AX[H] = RoundToSingle(_mm256_add_pd(s.AX[H], _mm256_mul_pd(dxd, q)));
  s.AY[H] = RoundToSingle(_mm256_add_pd(s.AY[H], _mm256_mul_pd(dyd, q)));
}

// The second side, lanes 4H .. 4H + 3 of the column block pulled by particle i of the row
// block, with the distances of the first side. Without the wrap the offsets are the first
// side's negated exactly, so d2 is the same; with it the three-term sums may differ in their
// last bit, and where the sums of squares differ the root is taken again.
template <bool Wrap, int H>
VORNEL_AVX2 inline void ColumnHalf(const GravityColumns& c, int i, const Pulled& q, __m256 dx,
                                   __m256 dy, __m256d ratio, const TileValues& t, int t0,
                                   int countMask, Sums& s, std::int64_t& secondRoots) {
  __m256d dxd = _mm256_cvtps_pd(Half<H>(dx));
  __m256d dyd = _mm256_cvtps_pd(Half<H>(dy));
  __m256d d2 = _mm256_load_pd(&t.D2[t0][4 * H]);
  if constexpr (Wrap) {
    dxd = RoundToSingle(_mm256_add_pd(dxd, _mm256_sub_pd(_mm256_set1_pd(c.XPlus[i]), q.XD[H])));
    dxd = RoundToSingle(_mm256_add_pd(dxd, _mm256_sub_pd(_mm256_set1_pd(c.XMinus[i]), q.XD[H])));
    dyd = RoundToSingle(_mm256_add_pd(dyd, _mm256_sub_pd(_mm256_set1_pd(c.YPlus[i]), q.YD[H])));
    dyd = RoundToSingle(_mm256_add_pd(dyd, _mm256_sub_pd(_mm256_set1_pd(c.YMinus[i]), q.YD[H])));
    const __m256d sum = _mm256_add_pd(_mm256_mul_pd(dxd, dxd), _mm256_mul_pd(dyd, dyd));
    // Unordered, so a NaN is taken again too; its root is NaN either way.
    const __m256d differ = _mm256_cmp_pd(sum, _mm256_load_pd(&t.Sum[t0][4 * H]), _CMP_NEQ_UQ);
    const int mask = _mm256_movemask_pd(differ);
    if (mask != 0) {
      const __m256d d = RoundToSingle(_mm256_sqrt_pd(sum));
      d2 = _mm256_blendv_pd(d2, _mm256_mul_pd(d, d), differ);
      secondRoots += __builtin_popcount(static_cast<unsigned>(mask) & (countMask >> (4 * H)));
    }
  }
  const __m256d qv = _mm256_div_pd(ratio, d2);
  s.AX[H] = RoundToSingle(_mm256_add_pd(s.AX[H], _mm256_mul_pd(dxd, qv)));
  s.AY[H] = RoundToSingle(_mm256_add_pd(s.AY[H], _mm256_mul_pd(dyd, qv)));
}

// The ratio of one pair side as the block kernel forms it: Mass(j) / Mass(i) over the lanes,
// negated for differing phases or, with LineUp, in every lane when negate, and times 4 with
// the wrap. (A reciprocal per particle and a product per pair give the same bits, but their
// conversions to single cost more here than the division.)
template <bool Wrap, bool LineUp>
VORNEL_AVX2 inline __m256 SideRatio(float massJ, const Pulled& pulled, float phaseJ, bool negate) {
  const __m256 signBit = _mm256_set1_ps(-0.0f);
  __m256 ratio = _mm256_div_ps(_mm256_set1_ps(massJ), pulled.Mass);
  if constexpr (LineUp) {
    if (negate) ratio = _mm256_xor_ps(ratio, signBit);
  } else {
    const __m256 differ = _mm256_cmp_ps(pulled.Phase, _mm256_set1_ps(phaseJ), _CMP_NEQ_OQ);
    ratio = _mm256_xor_ps(ratio, _mm256_and_ps(differ, signBit));
  }
  if constexpr (Wrap) ratio = _mm256_mul_ps(ratio, _mm256_set1_ps(4.0f));
  return ratio;
}

// Step t of the first side of tile (a, b), a < b: row block p (its sums sp) against particle
// j = b0 + t of the column block, which has n real particles. The rows' terms come from j > i:
// Sgn(i - j) = -1 under LineUp. Past the population's end the column block holds padding: its
// distances are formed (the other side reads them) but it pulls nobody.
template <bool Wrap, bool LineUp>
VORNEL_AVX2 inline void RowStep(const GravityColumns& c, int t, const Pulled& p, Sums& sp, int b0,
                                int n, TileValues& rowSide) {
  const int j = b0 + t;
  const __m256 dx = _mm256_sub_ps(_mm256_set1_ps(c.X[j]), p.X);
  const __m256 dy = _mm256_sub_ps(_mm256_set1_ps(c.Y[j]), p.Y);
  const bool take = t < n;
  const __m256 r8 = SideRatio<Wrap, LineUp>(c.Mass[j], p, c.Phase[j], true);
  RowHalf<Wrap, 0>(c, j, p, dx, dy, _mm256_cvtps_pd(Half<0>(r8)), sp, rowSide.D2[t], rowSide.Sum[t], take);
  RowHalf<Wrap, 1>(c, j, p, dx, dy, _mm256_cvtps_pd(Half<1>(r8)), sp, rowSide.D2[t], rowSide.Sum[t], take);
}

// Step t of the second side: the column block q (its sums sq) pulled by particle i = a0 + t of
// the row block, with the first side's distances transposed. The columns' terms come from
// i < j: Sgn(j - i) = +1.
template <bool Wrap, bool LineUp>
VORNEL_AVX2 inline void ColumnStep(const GravityColumns& c, int t, int a0, const Pulled& q,
                                   Sums& sq, const TileValues& columnSide, int countMask,
                                   std::int64_t& secondRoots) {
  const int i = a0 + t;
  const __m256 dx = _mm256_sub_ps(_mm256_set1_ps(c.X[i]), q.X);
  const __m256 dy = _mm256_sub_ps(_mm256_set1_ps(c.Y[i]), q.Y);
  const __m256 r8 = SideRatio<Wrap, LineUp>(c.Mass[i], q, c.Phase[i], false);
  ColumnHalf<Wrap, 0>(c, i, q, dx, dy, _mm256_cvtps_pd(Half<0>(r8)), columnSide, t, countMask, sq, secondRoots);
  ColumnHalf<Wrap, 1>(c, i, q, dx, dy, _mm256_cvtps_pd(Half<1>(r8)), columnSide, t, countMask, sq, secondRoots);
}

// Column block b against the row blocks [firstRow, rowEnd) above it. The row blocks' sums are
// independent of each other, the column block's are one chain through them all: so the first
// side of each tile runs together with the second side of the tile before, step by step, which
// gives the processor two sets of independent sums to overlap instead of one.
template <bool Wrap, bool LineUp>
VORNEL_AVX2 inline void ColumnOfTiles(const GravityColumns& c, int firstRow, int rowEnd, int b0,
                                      int n, const Pulled& q, Sums& sq, GravityRootCount& count) {
  TileValues rowSide, columnSide;
  const int countMask = (1 << n) - 1;
  int previous = -1;  // the row block whose second side is due
  for (int a = firstRow; a < rowEnd; ++a) {
    const int a0 = a * GravityBlock;
    const Pulled p = LoadBlock(c, a0);
    Sums sp = LoadSums(c, a0);
    if (previous >= 0) {
      for (int t = 0; t < GravityBlock; ++t) {
        RowStep<Wrap, LineUp>(c, t, p, sp, b0, n, rowSide);
        ColumnStep<Wrap, LineUp>(c, t, previous * GravityBlock, q, sq, columnSide, countMask,
                                 count.SecondRoots);
      }
    } else {
      for (int t = 0; t < GravityBlock; ++t) RowStep<Wrap, LineUp>(c, t, p, sp, b0, n, rowSide);
    }
    StoreSums(c, a0, sp);
    Transpose(rowSide.D2, columnSide.D2);
    if constexpr (Wrap) Transpose(rowSide.Sum, columnSide.Sum);
    previous = a;
  }
  if (previous >= 0) {
    for (int t = 0; t < GravityBlock; ++t) {
      ColumnStep<Wrap, LineUp>(c, t, previous * GravityBlock, q, sq, columnSide, countMask,
                               count.SecondRoots);
    }
  }
  count.Pairs += static_cast<std::int64_t>(rowEnd > firstRow ? rowEnd - firstRow : 0) * GravityBlock * n;
}

template <bool Wrap, bool LineUp>
VORNEL_AVX2 GravityRootCount Pairs(const GravityColumns& c, int firstRow, int endRow,
                                   int firstCol, int endCol) {
  GravityRootCount count;
  const __m256 noFlip = _mm256_setzero_ps();
  for (int b = firstCol; b < endCol; ++b) {
    const int b0 = b * GravityBlock;
    const int bEnd = b0 + GravityBlock < c.Count ? b0 + GravityBlock : c.Count;
    // The next column block's sums are still with the band before (or on their way from it):
    // asking for them now hides that transfer behind this column's work.
    if (b + 1 < endCol) __builtin_prefetch(&c.Sums[b + 1], 1);
    const Pulled q = LoadBlock(c, b0);
    Sums sq = LoadSums(c, b0);
    // The tiles above the diagonal, then the diagonal tile when it is in the band: the pairs
    // inside the block, each side on its own as the block kernel takes them.
    ColumnOfTiles<Wrap, LineUp>(c, firstRow, endRow < b ? endRow : b, b0, bEnd - b0, q, sq, count);
    if (firstRow <= b && b < endRow) {
      for (int j = b0; j < bEnd; ++j) Step<Wrap, LineUp, true, true>(c, j, q, noFlip, sq);
    }
    StoreSums(c, b0, sq);
  }
  return count;
}

}  // namespace

GravityRootCount GravityPairsAvx2(const GravityColumns& c, int firstRow, int endRow, int firstCol,
                                  int endCol) {
  return WithRules(c, [&](auto wrap, auto lineUp) {
    return Pairs<wrap, lineUp>(c, firstRow, endRow, firstCol, endCol);
  });
}

void GravityBlocksAvx2(const GravityColumns& c, int firstBlock, int endBlock) {
  WithRules(c, [&](auto wrap, auto lineUp) { Blocks<wrap, lineUp>(c, firstBlock, endBlock); });
}

bool Avx2Usable() {
  // The run-time library's test covers the system too: AVX state saved on context switches.
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2");
}

#else

// Without the AVX2 kernel the portable one stands in; Avx2Usable() keeps it from being chosen.
void GravityBlocksAvx2(const GravityColumns& c, int firstBlock, int endBlock) {
  GravityBlocksPortable(c, firstBlock, endBlock);
}

GravityRootCount GravityPairsAvx2(const GravityColumns& c, int firstRow, int endRow, int firstCol,
                                  int endCol) {
  return GravityPairsPortable(c, firstRow, endRow, firstCol, endCol);
}

bool Avx2Usable() { return false; }

#endif

}  // namespace sim::detail
