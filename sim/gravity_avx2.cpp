// The AVX2 gravity kernel: the steps of gravity_vector_kernel.h with a block's eight lanes of
// doubles in two 256-bit halves. Built for x86-64 only (sim/CMakeLists.txt); whether the
// processor runs it is asked in gravity_dispatch_x86.cpp.

#include "sim/gravity_kernel.h"

#include <immintrin.h>
// GCC and Clang compile AVX2 intrinsics only in functions whose target allows them, so every
// function here carries the attribute. It does not turn on FMA, whose single rounding of a product
// and sum would change the bits.
#define VORNEL_GRAVITY_TARGET __attribute__((target("avx2")))
#include "sim/gravity_vector_kernel.h"

namespace sim::detail {

namespace {

#include "sim/gravity_x86_singles.h"

// Lanes 0 .. 3 in Lo, 4 .. 7 in Hi.
struct Avx2Lanes : Avx256Singles {
  struct Doubles {
    __m256d Lo, Hi;
    friend VORNEL_GRAVITY_TARGET Doubles operator+(Doubles a, Doubles b) {
      return {_mm256_add_pd(a.Lo, b.Lo), _mm256_add_pd(a.Hi, b.Hi)};
    }
    friend VORNEL_GRAVITY_TARGET Doubles operator-(Doubles a, Doubles b) {
      return {_mm256_sub_pd(a.Lo, b.Lo), _mm256_sub_pd(a.Hi, b.Hi)};
    }
    friend VORNEL_GRAVITY_TARGET Doubles operator*(Doubles a, Doubles b) {
      return {_mm256_mul_pd(a.Lo, b.Lo), _mm256_mul_pd(a.Hi, b.Hi)};
    }
    // A zero divisor puts an infinity or a NaN in its own lane and leaves the other lanes alone;
    // GravityBands looks for non-finite sums and does those blocks again.
    friend VORNEL_GRAVITY_TARGET Doubles operator/(Doubles a, Doubles b) {
      return {_mm256_div_pd(a.Lo, b.Lo), _mm256_div_pd(a.Hi, b.Hi)};
    }
  };
  // All ones in the lanes where it holds.
  struct Mask {
    __m256d Lo, Hi;
  };
  static constexpr int VectorBytes = 32;
  // The divide and square-root unit bounds a 256-bit step: a second block beside it gains
  // nothing.
  static constexpr bool TwoBlocks = false;

  VORNEL_GRAVITY_TARGET static Doubles Widen(__m256 v) {
    return {_mm256_cvtps_pd(_mm256_castps256_ps128(v)),
            _mm256_cvtps_pd(_mm256_extractf128_ps(v, 1))};
  }
  // _mm256_set_m128 takes the upper half first, hence Hi before Lo.
  VORNEL_GRAVITY_TARGET static __m256 Narrow(Doubles v) {
    return _mm256_set_m128(_mm256_cvtpd_ps(v.Hi), _mm256_cvtpd_ps(v.Lo));
  }
  VORNEL_GRAVITY_TARGET static Doubles Broadcast(double x) {
    return {_mm256_set1_pd(x), _mm256_set1_pd(x)};
  }
  VORNEL_GRAVITY_TARGET static Doubles Zero() { return {_mm256_setzero_pd(), _mm256_setzero_pd()}; }
  // The load is an aligned one: p must lie on a 32-byte boundary, and p + 4 is then on the next
  // one. Store needs the same.
  VORNEL_GRAVITY_TARGET static Doubles Load(const double* p) {
    return {_mm256_load_pd(p), _mm256_load_pd(p + 4)};
  }
  VORNEL_GRAVITY_TARGET static void Store(double* p, Doubles v) {
    _mm256_store_pd(p, v.Lo);
    _mm256_store_pd(p + 4, v.Hi);
  }
  VORNEL_GRAVITY_TARGET static Doubles Sqrt(Doubles v) {
    return {_mm256_sqrt_pd(v.Lo), _mm256_sqrt_pd(v.Hi)};
  }
  // -0.0 has only its sign bit set, so and-not clears that bit and keeps the rest: -2.5 becomes
  // 2.5, and a NaN stays a NaN.
  VORNEL_GRAVITY_TARGET static Doubles Abs(Doubles v) {
    const __m256d signBit = _mm256_set1_pd(-0.0);
    return {_mm256_andnot_pd(signBit, v.Lo), _mm256_andnot_pd(signBit, v.Hi)};
  }
  // The trip through float drops the extra bits a double carries, as storing to a float would; a
  // magnitude beyond float's range becomes an infinity.
  VORNEL_GRAVITY_TARGET static Doubles RoundToSingle(Doubles v) {
    return {_mm256_cvtps_pd(_mm256_cvtpd_ps(v.Lo)), _mm256_cvtps_pd(_mm256_cvtpd_ps(v.Hi))};
  }
  // As with C++'s <, a lane with a NaN is false.
  VORNEL_GRAVITY_TARGET static Mask Less(Doubles a, Doubles b) {
    return {_mm256_cmp_pd(a.Lo, b.Lo, _CMP_LT_OQ), _mm256_cmp_pd(a.Hi, b.Hi, _CMP_LT_OQ)};
  }
  // As with C++'s !=, a lane with a NaN is true, while 0.0 and -0.0 count as equal.
  VORNEL_GRAVITY_TARGET static Mask Unequal(Doubles a, Doubles b) {
    return {_mm256_cmp_pd(a.Lo, b.Lo, _CMP_NEQ_UQ), _mm256_cmp_pd(a.Hi, b.Hi, _CMP_NEQ_UQ)};
  }
  VORNEL_GRAVITY_TARGET static Mask And(Mask a, Mask b) {
    return {_mm256_and_pd(a.Lo, b.Lo), _mm256_and_pd(a.Hi, b.Hi)};
  }
  // Each single lane's mask widened to its double lane (all ones stays all ones).
  VORNEL_GRAVITY_TARGET static Mask FromSingles(__m256 m) {
    // Sign extension does the widening: a lane of 32 ones is the integer -1 and becomes 64 ones,
    // and zero stays zero.
    const __m128i lo = _mm_castps_si128(_mm256_castps256_ps128(m));
    const __m128i hi = _mm_castps_si128(_mm256_extractf128_ps(m, 1));
    return {_mm256_castsi256_pd(_mm256_cvtepi32_epi64(lo)),
            _mm256_castsi256_pd(_mm256_cvtepi32_epi64(hi))};
  }
  // Takes b where the mask is set and a elsewhere; blendv reads only the top bit of each lane.
  VORNEL_GRAVITY_TARGET static Doubles Blend(Doubles a, Doubles b, Mask m) {
    return {_mm256_blendv_pd(a.Lo, b.Lo, m.Lo), _mm256_blendv_pd(a.Hi, b.Hi, m.Hi)};
  }
  VORNEL_GRAVITY_TARGET static bool All(Mask m) {
    return _mm256_movemask_pd(_mm256_and_pd(m.Lo, m.Hi)) == 0xf;
  }
  // Lane k goes to bit k. With lanes 1 and 6 set, Lo gives 0x2 and Hi gives 0x4, shifted to 0x40,
  // so the result is 0x42.
  VORNEL_GRAVITY_TARGET static unsigned Bits(Mask m) {
    return static_cast<unsigned>(_mm256_movemask_pd(m.Lo)) |
           static_cast<unsigned>(_mm256_movemask_pd(m.Hi)) << 4;
  }

  // Transposes the 4 x 4 quarter (r, k) of m into the quarter (k, r) of t.
  VORNEL_GRAVITY_TARGET static void TransposeQuarter(const double (&m)[GravityBlock][GravityBlock],
                                                     double (&t)[GravityBlock][GravityBlock], int r,
                                                     int k) {
    const __m256d r0 = _mm256_load_pd(&m[4 * r + 0][4 * k]);
    const __m256d r1 = _mm256_load_pd(&m[4 * r + 1][4 * k]);
    const __m256d r2 = _mm256_load_pd(&m[4 * r + 2][4 * k]);
    const __m256d r3 = _mm256_load_pd(&m[4 * r + 3][4 * k]);
    // With rows a, b, c, d, t0 is a0 b0 a2 b2 and t2 is c0 d0 c2 d2; t1 and t3 hold the odd
    // columns likewise.
    const __m256d t0 = _mm256_unpacklo_pd(r0, r1);
    const __m256d t1 = _mm256_unpackhi_pd(r0, r1);
    const __m256d t2 = _mm256_unpacklo_pd(r2, r3);
    const __m256d t3 = _mm256_unpackhi_pd(r2, r3);
    // 0x20 joins the low halves, here a0 b0 c0 d0, and 0x31 the high ones, a2 b2 c2 d2, so the
    // stores write columns 0, 1, 2, 3 in order.
    _mm256_store_pd(&t[4 * k + 0][4 * r], _mm256_permute2f128_pd(t0, t2, 0x20));
    _mm256_store_pd(&t[4 * k + 1][4 * r], _mm256_permute2f128_pd(t1, t3, 0x20));
    _mm256_store_pd(&t[4 * k + 2][4 * r], _mm256_permute2f128_pd(t0, t2, 0x31));
    _mm256_store_pd(&t[4 * k + 3][4 * r], _mm256_permute2f128_pd(t1, t3, 0x31));
  }
  VORNEL_GRAVITY_TARGET static void Transpose(const double (&m)[GravityBlock][GravityBlock],
                                              double (&t)[GravityBlock][GravityBlock]) {
    // m and t must be different arrays: quarter (0, 1) is written to (1, 0) before (1, 0) of m has
    // been read.
    for (int r = 0; r < 2; ++r) {
      for (int k = 0; k < 2; ++k) TransposeQuarter(m, t, r, k);
    }
  }
};

}  // namespace

// Rows and columns are half-open ranges of blocks, not particles. WithRules hands over wrap and
// lineUp as values usable as template arguments, so the rules are settled before the loops rather
// than tested for each pair.
GravityRootCount GravityPairsAvx2(const GravityColumns& c, int firstRow, int endRow, int firstCol,
                                  int endCol) {
  return WithRules(c, [&](auto wrap, auto lineUp) {
    return Pairs<Avx2Lanes, wrap, lineUp>(c, firstRow, endRow, firstCol, endCol);
  });
}

// The range may be a single block: GravityBands calls its block kernel with b and b + 1 to redo
// one.
void GravityBlocksAvx2(const GravityColumns& c, int firstBlock, int endBlock) {
  WithRules(c, [&](auto wrap, auto lineUp) {
    Blocks<Avx2Lanes, wrap, lineUp>(c, firstBlock, endBlock);
  });
}

}  // namespace sim::detail
