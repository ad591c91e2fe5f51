// The AVX-512 gravity kernel: the AVX2 kernel's steps with the double-precision part of a step
// in one 8-lane vector instead of two 4-lane halves. On processors whose divide and square-root
// unit takes a 512-bit root or quotient in the time of a 256-bit one (Zen 5), that halves the
// unit's time per pair, the bound of the AVX2 kernel. The block of pulled particles stays at
// eight, their singles in one 256-bit vector.
//
// As in the AVX2 file, only the functions with the target attribute use the instructions, and
// they are reached only through Avx512Usable(). No FMA: every product is rounded before its sum.

#include "sim/gravity_kernel.h"

#include <cstdint>

// Also on Windows, where GCC does not realign the stack for vectors wider than 16 bytes (GCC
// bug 54412): mingw-w64's GCC 12 moves this kernel's vectors to and from the stack with
// unaligned instructions only (the Windows build's file check reads its disassembly), and its
// differential tests pass under Wine with this kernel chosen.
#if defined(__x86_64__) && defined(__GNUC__)
#define VORNEL_GRAVITY_AVX512 1
// GCC 12's AVX-512 intrinsics fill their unused operands with a self-initialised value that its
// own -Wuninitialized and -Wmaybe-uninitialized then report (GCC bug 105593); the header's
// lines are exempt.
#if !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <immintrin.h>
#if !defined(__clang__)
#pragma GCC diagnostic pop
#endif
#else
#define VORNEL_GRAVITY_AVX512 0
#endif

namespace sim::detail {

#if VORNEL_GRAVITY_AVX512
namespace {

#define VORNEL_AVX512 __attribute__((target("avx2,avx512f")))

// The block's pulled particles: lane k holds particle i0 + k.
struct Pulled {
  __m256 X, Y, Mass, Phase, Index;
  __m512d XD, YD;  // the coordinates as doubles, for the wrap terms
};

// The accumulators ax and ay of the eight lanes, as doubles that always hold a single's value.
struct Sums {
  __m512d AX, AY;
};

// What storing into a Single does: round to nearest single, here kept in a double lane.
VORNEL_AVX512 inline __m512d RoundToSingle(__m512d v) { return _mm512_cvtps_pd(_mm512_cvtpd_ps(v)); }

// Mass(j) / Mass(i) over the lanes, rounded to single. (Where every quotient is a normal
// single, Mass(j) times the double nearest to 1 / Mass(i), rounded to double and then to
// single, gives the same bits: a quotient of two 24-bit mantissas lies more than 2^-50 of itself
// from every midpoint between singles. But on Zen 5 the product, with the conversion to single
// that it adds, measured 0.87 to 1.08 times as fast as this division: no gain.)
VORNEL_AVX512 inline __m256 Ratio(float massJ, const Pulled& p) {
  return _mm256_div_ps(_mm256_set1_ps(massJ), p.Mass);
}

// One guarded step acc + offset * q: kept when its magnitude is below the midpoint between the
// largest single and 2^128 (see the AVX2 kernel); a NaN fails the ordered comparison. A failed
// step keeps the accumulator by a blend, so a -0 stays -0.
VORNEL_AVX512 inline __m512d Accumulate(__m512d acc, __m512d offset, __m512d q, __mmask8 stepOk) {
  const __m512d next = _mm512_add_pd(acc, _mm512_mul_pd(offset, q));
  const __mmask8 fits = _mm512_cmp_pd_mask(_mm512_abs_pd(next), _mm512_set1_pd(0x1.fffffep127 + 0x1p103),
                                           _CMP_LT_OQ);
  return _mm512_mask_blend_pd(static_cast<__mmask8>(stepOk & fits), acc, RoundToSingle(next));
}

// The wrap's offsets: three-term sums, rounded to single after each term.
VORNEL_AVX512 inline void WrapOffsets(const GravityColumns& c, int j, __m512d xd, __m512d yd,
                                      __m512d& dxd, __m512d& dyd) {
  dxd = RoundToSingle(_mm512_add_pd(dxd, _mm512_sub_pd(_mm512_set1_pd(c.XPlus[j]), xd)));
  dxd = RoundToSingle(_mm512_add_pd(dxd, _mm512_sub_pd(_mm512_set1_pd(c.XMinus[j]), xd)));
  dyd = RoundToSingle(_mm512_add_pd(dyd, _mm512_sub_pd(_mm512_set1_pd(c.YPlus[j]), yd)));
  dyd = RoundToSingle(_mm512_add_pd(dyd, _mm512_sub_pd(_mm512_set1_pd(c.YMinus[j]), yd)));
}

// One j for all eight lanes, as the AVX2 kernel's Step: the single operations give the bits of
// the double ones rounded to single, an unguarded step that the guards would skip leaves a
// non-finite accumulator, and the block is then done again guarded.
template <bool Wrap, bool LineUp, bool Guarded, bool Middle>
VORNEL_AVX512 inline void Step(const GravityColumns& c, int j, const Pulled& p, __m256 flipAll,
                               Sums& s) {
  static_assert(Guarded || !Middle, "the pair j = i is skipped only by the guarded step");
  const __m256 signBit = _mm256_set1_ps(-0.0f);
  const __m256 dx = _mm256_sub_ps(_mm256_set1_ps(c.X[j]), p.X);
  const __m256 dy = _mm256_sub_ps(_mm256_set1_ps(c.Y[j]), p.Y);
  __m256 ratio = Ratio(c.Mass[j], p);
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
    if constexpr (LineUp) flip = _mm256_and_ps(_mm256_cmp_ps(p.Index, jv, _CMP_LT_OQ), signBit);
  }
  if constexpr (!LineUp) {
    flip = _mm256_and_ps(_mm256_cmp_ps(p.Phase, _mm256_set1_ps(c.Phase[j]), _CMP_NEQ_OQ), signBit);
  }
  ratio = _mm256_xor_ps(ratio, flip);
  if constexpr (Wrap) ratio = _mm256_mul_ps(ratio, _mm256_set1_ps(4.0f));

  __m512d dxd = _mm512_cvtps_pd(dx);
  __m512d dyd = _mm512_cvtps_pd(dy);
  if constexpr (Wrap) WrapOffsets(c, j, p.XD, p.YD, dxd, dyd);
  const __m512d r = _mm512_cvtps_pd(ratio);
  // Squares of singles are exact in double; their sum and the root round once each.
  const __m512d sum = _mm512_add_pd(_mm512_mul_pd(dxd, dxd), _mm512_mul_pd(dyd, dyd));
  const __m512d d = RoundToSingle(_mm512_sqrt_pd(sum));
  const __m512d d2 = _mm512_mul_pd(d, d);
  const __m512d q = _mm512_div_pd(r, d2);
  if constexpr (Guarded) {
    // "Divisor zero" as the scalar test reads it: a NaN d2 is not zero.
    const __mmask8 stepOk = static_cast<__mmask8>(
        static_cast<unsigned>(_mm256_movemask_ps(take)) &
        _mm512_cmp_pd_mask(d2, _mm512_setzero_pd(), _CMP_NEQ_UQ));
    s.AX = Accumulate(s.AX, dxd, q, stepOk);
    s.AY = Accumulate(s.AY, dyd, q, stepOk);
  } else {
    s.AX = RoundToSingle(_mm512_add_pd(s.AX, _mm512_mul_pd(dxd, q)));
    s.AY = RoundToSingle(_mm512_add_pd(s.AY, _mm512_mul_pd(dyd, q)));
  }
}

VORNEL_AVX512 inline bool AllFinite(const Sums& s) {
  const __m512d inf = _mm512_set1_pd(__builtin_inf());
  const __mmask8 x = _mm512_cmp_pd_mask(_mm512_abs_pd(s.AX), inf, _CMP_LT_OQ);
  const __mmask8 y = _mm512_cmp_pd_mask(_mm512_abs_pd(s.AY), inf, _CMP_LT_OQ);
  return (x & y) == 0xff;
}

// The sums of one block over all j: below the block every lane has i > j (Sgn +1); above it
// every real lane has i < j. The pairs inside the block, with j = i among them, are guarded.
template <bool Wrap, bool LineUp, bool Guarded>
VORNEL_AVX512 inline Sums BlockSums(const GravityColumns& c, const Pulled& p, int i0, int iEnd) {
  const __m256 noFlip = _mm256_setzero_ps();
  const __m256 flipEvery = _mm256_set1_ps(-0.0f);
  Sums s;
  s.AX = s.AY = _mm512_setzero_pd();
  for (int j = 0; j < i0; ++j) Step<Wrap, LineUp, Guarded, false>(c, j, p, noFlip, s);
  for (int j = i0; j < iEnd; ++j) Step<Wrap, LineUp, true, true>(c, j, p, noFlip, s);
  for (int j = iEnd; j < c.Count; ++j) Step<Wrap, LineUp, Guarded, false>(c, j, p, flipEvery, s);
  return s;
}

VORNEL_AVX512 inline Pulled LoadBlock(const GravityColumns& c, int b0) {
  const __m256 laneIndex = _mm256_setr_ps(0, 1, 2, 3, 4, 5, 6, 7);
  Pulled p;
  p.X = _mm256_loadu_ps(c.X + b0);
  p.Y = _mm256_loadu_ps(c.Y + b0);
  p.Mass = _mm256_loadu_ps(c.Mass + b0);
  p.Phase = _mm256_loadu_ps(c.Phase + b0);
  p.Index = _mm256_add_ps(_mm256_set1_ps(static_cast<float>(b0)), laneIndex);
  p.XD = _mm512_cvtps_pd(p.X);
  p.YD = _mm512_cvtps_pd(p.Y);
  return p;
}

// The sums of two neighbouring blocks, i0 .. i0 + 7 full and the second ending at iEnd, step
// by step together. A step's sums pass through an addition and two conversions before the next
// step can use them, a chain longer than the rest of the step takes: two blocks' independent
// chains keep the processor busy in that time. The same steps as BlockSums takes for each.
template <bool Wrap, bool LineUp>
VORNEL_AVX512 inline void TwoBlockSums(const GravityColumns& c, const Pulled& p0, const Pulled& p1,
                                       int i0, int iEnd, Sums& s0, Sums& s1) {
  const __m256 noFlip = _mm256_setzero_ps();
  const __m256 flipEvery = _mm256_set1_ps(-0.0f);
  const int i1 = i0 + GravityBlock;
  s0.AX = s0.AY = s1.AX = s1.AY = _mm512_setzero_pd();
  for (int j = 0; j < i0; ++j) {
    Step<Wrap, LineUp, false, false>(c, j, p0, noFlip, s0);
    Step<Wrap, LineUp, false, false>(c, j, p1, noFlip, s1);
  }
  for (int j = i0; j < i1; ++j) {
    Step<Wrap, LineUp, true, true>(c, j, p0, noFlip, s0);
    Step<Wrap, LineUp, false, false>(c, j, p1, noFlip, s1);
  }
  for (int j = i1; j < iEnd; ++j) {
    Step<Wrap, LineUp, false, false>(c, j, p0, flipEvery, s0);
    Step<Wrap, LineUp, true, true>(c, j, p1, noFlip, s1);
  }
  for (int j = iEnd; j < c.Count; ++j) {
    Step<Wrap, LineUp, false, false>(c, j, p0, flipEvery, s0);
    Step<Wrap, LineUp, false, false>(c, j, p1, flipEvery, s1);
  }
}

VORNEL_AVX512 inline void StoreResults(const GravityColumns& c, int i0, const Sums& s) {
  // The lanes hold singles' values, so this conversion is exact.
  _mm256_storeu_ps(c.AX + i0, _mm512_cvtpd_ps(s.AX));
  _mm256_storeu_ps(c.AY + i0, _mm512_cvtpd_ps(s.AY));
}

template <bool Wrap, bool LineUp>
VORNEL_AVX512 void Blocks(const GravityColumns& c, int firstBlock, int endBlock) {
  int b = firstBlock;
  // Two blocks at a time while there are two, then the last one alone. Most blocks never meet a
  // guard; one whose sums are not finite met a step the guards skip and is done again guarded.
  for (; b + 1 < endBlock; b += 2) {
    const int i0 = b * GravityBlock;
    const int i1 = i0 + GravityBlock;
    const int iEnd = i1 + GravityBlock < c.Count ? i1 + GravityBlock : c.Count;
    const Pulled p0 = LoadBlock(c, i0);
    const Pulled p1 = LoadBlock(c, i1);
    Sums s0, s1;
    TwoBlockSums<Wrap, LineUp>(c, p0, p1, i0, iEnd, s0, s1);
    if (!AllFinite(s0)) s0 = BlockSums<Wrap, LineUp, true>(c, p0, i0, i1);
    if (!AllFinite(s1)) s1 = BlockSums<Wrap, LineUp, true>(c, p1, i1, iEnd);
    StoreResults(c, i0, s0);
    StoreResults(c, i1, s1);
  }
  if (b < endBlock) {
    const int i0 = b * GravityBlock;
    const int iEnd = i0 + GravityBlock < c.Count ? i0 + GravityBlock : c.Count;
    const Pulled p = LoadBlock(c, i0);
    Sums s = BlockSums<Wrap, LineUp, false>(c, p, i0, iEnd);
    if (!AllFinite(s)) s = BlockSums<Wrap, LineUp, true>(c, p, i0, iEnd);
    StoreResults(c, i0, s);
  }
}

VORNEL_AVX512 inline Sums LoadSums(const GravityColumns& c, int b0) {
  const GravitySums& g = c.Sums[b0 / GravityBlock];
  return Sums{_mm512_load_pd(g.X), _mm512_load_pd(g.Y)};
}

VORNEL_AVX512 inline void StoreSums(const GravityColumns& c, int b0, const Sums& s) {
  GravitySums& g = c.Sums[b0 / GravityBlock];
  _mm512_store_pd(g.X, s.AX);
  _mm512_store_pd(g.Y, s.AY);
}

// The distances of one tile, row t holding one particle of the side that was broadcast: d2
// and, with the wrap, the sum of squares that d is the root of.
struct alignas(64) TileValues {
  double D2[GravityBlock][GravityBlock];
  double Sum[GravityBlock][GravityBlock];
};

// The 8 x 8 transpose by rows: two rounds of 2 x 2 exchanges within 128-bit lanes, then of
// 128-bit lanes and of 256-bit halves.
VORNEL_AVX512 inline void Transpose(const double (&m)[GravityBlock][GravityBlock],
                                    double (&t)[GravityBlock][GravityBlock]) {
  __m512d r[GravityBlock], u[GravityBlock];
  for (int k = 0; k < GravityBlock; ++k) r[k] = _mm512_load_pd(m[k]);
  for (int k = 0; k < GravityBlock; k += 2) {
    u[k] = _mm512_unpacklo_pd(r[k], r[k + 1]);
    u[k + 1] = _mm512_unpackhi_pd(r[k], r[k + 1]);
  }
  // Lanes of 128 bits: rows k and k + 2 exchange their odd and even 128-bit lanes.
  const __m512i lo2 = _mm512_setr_epi64(0, 1, 8, 9, 4, 5, 12, 13);
  const __m512i hi2 = _mm512_setr_epi64(2, 3, 10, 11, 6, 7, 14, 15);
  for (int k : {0, 1, 4, 5}) {
    r[k] = _mm512_permutex2var_pd(u[k], lo2, u[k + 2]);
    r[k + 2] = _mm512_permutex2var_pd(u[k], hi2, u[k + 2]);
  }
  const __m512i lo4 = _mm512_setr_epi64(0, 1, 2, 3, 8, 9, 10, 11);
  const __m512i hi4 = _mm512_setr_epi64(4, 5, 6, 7, 12, 13, 14, 15);
  for (int k = 0; k < 4; ++k) {
    _mm512_store_pd(t[k], _mm512_permutex2var_pd(r[k], lo4, r[k + 4]));
    _mm512_store_pd(t[k + 4], _mm512_permutex2var_pd(r[k], hi4, r[k + 4]));
  }
}

// The ratio of one pair side as the block kernel forms it, negated for differing phases or,
// with LineUp, in every lane when negate, and times 4 with the wrap; as doubles.
template <bool Wrap, bool LineUp>
VORNEL_AVX512 inline __m512d SideRatio(float massJ, const Pulled& pulled, float phaseJ, bool negate) {
  const __m256 signBit = _mm256_set1_ps(-0.0f);
  __m256 ratio = Ratio(massJ, pulled);
  if constexpr (LineUp) {
    if (negate) ratio = _mm256_xor_ps(ratio, signBit);
  } else {
    const __m256 differ = _mm256_cmp_ps(pulled.Phase, _mm256_set1_ps(phaseJ), _CMP_NEQ_OQ);
    ratio = _mm256_xor_ps(ratio, _mm256_and_ps(differ, signBit));
  }
  if constexpr (Wrap) ratio = _mm256_mul_ps(ratio, _mm256_set1_ps(4.0f));
  return _mm512_cvtps_pd(ratio);
}

// Step t of the first side of tile (a, b), a < b: row block p against particle j = b0 + t of
// the column block, which has n real particles; unguarded, keeping d2 and the sum of squares
// for the other side. Past the population's end the column block holds padding: its distances
// are formed (the other side reads them) but it pulls nobody.
template <bool Wrap, bool LineUp>
VORNEL_AVX512 inline void RowStep(const GravityColumns& c, int t, const Pulled& p, Sums& sp, int b0,
                                  int n, TileValues& rowSide) {
  const int j = b0 + t;
  __m512d dxd = _mm512_cvtps_pd(_mm256_sub_ps(_mm256_set1_ps(c.X[j]), p.X));
  __m512d dyd = _mm512_cvtps_pd(_mm256_sub_ps(_mm256_set1_ps(c.Y[j]), p.Y));
  if constexpr (Wrap) WrapOffsets(c, j, p.XD, p.YD, dxd, dyd);
  const __m512d sum = _mm512_add_pd(_mm512_mul_pd(dxd, dxd), _mm512_mul_pd(dyd, dyd));
  const __m512d d = RoundToSingle(_mm512_sqrt_pd(sum));
  const __m512d d2 = _mm512_mul_pd(d, d);
  _mm512_store_pd(rowSide.D2[t], d2);
  if constexpr (Wrap) _mm512_store_pd(rowSide.Sum[t], sum);
  if (t >= n) return;
  // The rows' terms come from j > i: Sgn(i - j) = -1 under LineUp.
  const __m512d q = _mm512_div_pd(SideRatio<Wrap, LineUp>(c.Mass[j], p, c.Phase[j], true), d2);
  sp.AX = RoundToSingle(_mm512_add_pd(sp.AX, _mm512_mul_pd(dxd, q)));
  sp.AY = RoundToSingle(_mm512_add_pd(sp.AY, _mm512_mul_pd(dyd, q)));
}

// Step t of the second side: the column block q pulled by particle i = a0 + t of the row
// block, with the first side's distances transposed. Without the wrap the offsets are the first
// side's negated exactly, so d2 is the same; with it the three-term sums may differ in their
// last bit, and where the sums of squares differ the root is taken again. The columns' terms
// come from i < j: Sgn(j - i) = +1.
template <bool Wrap, bool LineUp>
VORNEL_AVX512 inline void ColumnStep(const GravityColumns& c, int t, int a0, const Pulled& q,
                                     Sums& sq, const TileValues& columnSide, unsigned countMask,
                                     std::int64_t& secondRoots) {
  const int i = a0 + t;
  __m512d dxd = _mm512_cvtps_pd(_mm256_sub_ps(_mm256_set1_ps(c.X[i]), q.X));
  __m512d dyd = _mm512_cvtps_pd(_mm256_sub_ps(_mm256_set1_ps(c.Y[i]), q.Y));
  __m512d d2 = _mm512_load_pd(columnSide.D2[t]);
  if constexpr (Wrap) {
    WrapOffsets(c, i, q.XD, q.YD, dxd, dyd);
    const __m512d sum = _mm512_add_pd(_mm512_mul_pd(dxd, dxd), _mm512_mul_pd(dyd, dyd));
    // Unordered, so a NaN is taken again too; its root is NaN either way.
    const __mmask8 differ = _mm512_cmp_pd_mask(sum, _mm512_load_pd(columnSide.Sum[t]), _CMP_NEQ_UQ);
    if (differ != 0) {
      const __m512d d = RoundToSingle(_mm512_sqrt_pd(sum));
      d2 = _mm512_mask_blend_pd(differ, d2, _mm512_mul_pd(d, d));
      secondRoots += __builtin_popcount(static_cast<unsigned>(differ) & countMask);
    }
  }
  const __m512d qv = _mm512_div_pd(SideRatio<Wrap, LineUp>(c.Mass[i], q, c.Phase[i], false), d2);
  sq.AX = RoundToSingle(_mm512_add_pd(sq.AX, _mm512_mul_pd(dxd, qv)));
  sq.AY = RoundToSingle(_mm512_add_pd(sq.AY, _mm512_mul_pd(dyd, qv)));
}

// Column block b against the row blocks [firstRow, rowEnd) above it, the first side of each
// tile together with the second side of the tile before (see the AVX2 kernel).
template <bool Wrap, bool LineUp>
VORNEL_AVX512 inline void ColumnOfTiles(const GravityColumns& c, int firstRow, int rowEnd, int b0,
                                        int n, const Pulled& q, Sums& sq, GravityRootCount& count) {
  TileValues rowSide, columnSide;
  const unsigned countMask = (1u << n) - 1;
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
VORNEL_AVX512 GravityRootCount Pairs(const GravityColumns& c, int firstRow, int endRow, int firstCol,
                                     int endCol) {
  GravityRootCount count;
  const __m256 noFlip = _mm256_setzero_ps();
  for (int b = firstCol; b < endCol; ++b) {
    const int b0 = b * GravityBlock;
    const int bEnd = b0 + GravityBlock < c.Count ? b0 + GravityBlock : c.Count;
    if (b + 1 < endCol) __builtin_prefetch(&c.Sums[b + 1], 1);
    const Pulled q = LoadBlock(c, b0);
    Sums sq = LoadSums(c, b0);
    ColumnOfTiles<Wrap, LineUp>(c, firstRow, endRow < b ? endRow : b, b0, bEnd - b0, q, sq, count);
    if (firstRow <= b && b < endRow) {
      for (int j = b0; j < bEnd; ++j) Step<Wrap, LineUp, true, true>(c, j, q, noFlip, sq);
    }
    StoreSums(c, b0, sq);
  }
  return count;
}

}  // namespace

GravityRootCount GravityPairsAvx512(const GravityColumns& c, int firstRow, int endRow, int firstCol,
                                    int endCol) {
  return WithRules(c, [&](auto wrap, auto lineUp) {
    return Pairs<wrap, lineUp>(c, firstRow, endRow, firstCol, endCol);
  });
}

void GravityBlocksAvx512(const GravityColumns& c, int firstBlock, int endBlock) {
  WithRules(c, [&](auto wrap, auto lineUp) { Blocks<wrap, lineUp>(c, firstBlock, endBlock); });
}

bool Avx512Usable() {
  // The run-time library's test covers the system too: the 512-bit state saved on switches.
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx2");
}

#else

// Without the AVX-512 kernel the AVX2 one stands in; Avx512Usable() keeps it from being chosen.
void GravityBlocksAvx512(const GravityColumns& c, int firstBlock, int endBlock) {
  GravityBlocksAvx2(c, firstBlock, endBlock);
}

GravityRootCount GravityPairsAvx512(const GravityColumns& c, int firstRow, int endRow, int firstCol,
                                    int endCol) {
  return GravityPairsAvx2(c, firstRow, endRow, firstCol, endCol);
}

bool Avx512Usable() { return false; }

#endif

}  // namespace sim::detail
