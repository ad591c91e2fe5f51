// The AVX-512 gravity kernel: the steps of gravity_vector_kernel.h with a block's eight lanes of
// doubles in one 512-bit vector instead of two 256-bit halves. On processors whose divide and
// square-root unit takes a 512-bit root or quotient in the time of a 256-bit one (Zen 5), that
// halves the unit's time per pair, the bound of the AVX2 kernel. The block of pulled particles
// stays at eight, their singles in one 256-bit vector.
// Built for x86-64 only (sim/CMakeLists.txt); whether the processor runs it is asked in
// gravity_dispatch_x86.cpp.

#include "sim/gravity_kernel.h"

// Also on Windows, where GCC does not realign the stack for vectors wider than 16 bytes (GCC
// bug 54412): mingw-w64's GCC 12 moves this kernel's vectors to and from the stack with
// unaligned instructions only (the Windows build's file check reads its disassembly), and its
// differential tests pass under Wine with this kernel chosen.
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
#define VORNEL_GRAVITY_TARGET __attribute__((target("avx2,avx512f")))
#include "sim/gravity_vector_kernel.h"

namespace sim::detail {

namespace {

#include "sim/gravity_x86_singles.h"

struct Avx512Lanes : Avx256Singles {
  struct Doubles {
    __m512d Lanes;
    friend VORNEL_GRAVITY_TARGET Doubles operator+(Doubles a, Doubles b) {
      return {_mm512_add_pd(a.Lanes, b.Lanes)};
    }
    friend VORNEL_GRAVITY_TARGET Doubles operator-(Doubles a, Doubles b) {
      return {_mm512_sub_pd(a.Lanes, b.Lanes)};
    }
    friend VORNEL_GRAVITY_TARGET Doubles operator*(Doubles a, Doubles b) {
      return {_mm512_mul_pd(a.Lanes, b.Lanes)};
    }
    friend VORNEL_GRAVITY_TARGET Doubles operator/(Doubles a, Doubles b) {
      return {_mm512_div_pd(a.Lanes, b.Lanes)};
    }
  };
  // Lane k in bit k.
  struct Mask {
    __mmask8 Lanes;
  };
  static constexpr int VectorBytes = 64;
  // See TwoBlockSums.
  static constexpr bool TwoBlocks = true;

  VORNEL_GRAVITY_TARGET static Doubles Widen(__m256 v) { return {_mm512_cvtps_pd(v)}; }
  VORNEL_GRAVITY_TARGET static __m256 Narrow(Doubles v) { return _mm512_cvtpd_ps(v.Lanes); }
  VORNEL_GRAVITY_TARGET static Doubles Broadcast(double x) { return {_mm512_set1_pd(x)}; }
  VORNEL_GRAVITY_TARGET static Doubles Zero() { return {_mm512_setzero_pd()}; }
  VORNEL_GRAVITY_TARGET static Doubles Load(const double* p) { return {_mm512_load_pd(p)}; }
  VORNEL_GRAVITY_TARGET static void Store(double* p, Doubles v) { _mm512_store_pd(p, v.Lanes); }
  VORNEL_GRAVITY_TARGET static Doubles Sqrt(Doubles v) { return {_mm512_sqrt_pd(v.Lanes)}; }
  VORNEL_GRAVITY_TARGET static Doubles Abs(Doubles v) { return {_mm512_abs_pd(v.Lanes)}; }
  VORNEL_GRAVITY_TARGET static Doubles RoundToSingle(Doubles v) {
    return {_mm512_cvtps_pd(_mm512_cvtpd_ps(v.Lanes))};
  }
  VORNEL_GRAVITY_TARGET static Mask Less(Doubles a, Doubles b) {
    return {_mm512_cmp_pd_mask(a.Lanes, b.Lanes, _CMP_LT_OQ)};
  }
  VORNEL_GRAVITY_TARGET static Mask Unequal(Doubles a, Doubles b) {
    return {_mm512_cmp_pd_mask(a.Lanes, b.Lanes, _CMP_NEQ_UQ)};
  }
  VORNEL_GRAVITY_TARGET static Mask And(Mask a, Mask b) {
    return {static_cast<__mmask8>(a.Lanes & b.Lanes)};
  }
  VORNEL_GRAVITY_TARGET static Mask FromSingles(__m256 m) {
    return {static_cast<__mmask8>(_mm256_movemask_ps(m))};
  }
  VORNEL_GRAVITY_TARGET static Doubles Blend(Doubles a, Doubles b, Mask m) {
    return {_mm512_mask_blend_pd(m.Lanes, a.Lanes, b.Lanes)};
  }
  VORNEL_GRAVITY_TARGET static bool All(Mask m) { return m.Lanes == 0xff; }
  VORNEL_GRAVITY_TARGET static unsigned Bits(Mask m) { return m.Lanes; }

  // The 8 x 8 transpose by rows: 2 x 2 exchanges within 128-bit lanes, then exchanges of
  // 128-bit lanes and of 256-bit halves.
  VORNEL_GRAVITY_TARGET static void Transpose(const double (&m)[GravityBlock][GravityBlock],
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
};

}  // namespace

GravityRootCount GravityPairsAvx512(const GravityColumns& c, int firstRow, int endRow, int firstCol,
                                    int endCol) {
  return WithRules(c, [&](auto wrap, auto lineUp) {
    return Pairs<Avx512Lanes, wrap, lineUp>(c, firstRow, endRow, firstCol, endCol);
  });
}

void GravityBlocksAvx512(const GravityColumns& c, int firstBlock, int endBlock) {
  WithRules(c, [&](auto wrap, auto lineUp) {
    Blocks<Avx512Lanes, wrap, lineUp>(c, firstBlock, endBlock);
  });
}

}  // namespace sim::detail
