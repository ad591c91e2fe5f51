// The NEON gravity kernel for AArch64: the steps of gravity_vector_kernel.h with a block's
// eight singles in two 128-bit vectors and its eight lanes of doubles in four. Built for
// AArch64 only (sim/CMakeLists.txt), where every processor has NEON (Advanced SIMD is part of
// the architecture): no question to ask at run time.
//
// The operations are the ones the scalar loop makes, one IEEE operation each, correctly
// rounded in NEON as in SSE and AVX: +, -, *, / and the square root of doubles and singles, and
// the conversions between them in the default rounding mode. Products are never fused with a
// sum: vfmaq is not called, and -ffp-contract=off keeps GCC from turning a vmulq and a vaddq
// into an fmla of its own (its default for AArch64). Linux starts every thread with flushing of
// subnormals off (FPCR.FZ clear), as SSE's MXCSR is, so subnormal sums keep their bits too.

#include <arm_neon.h>

#include "sim/gravity_kernel.h"

#define VORNEL_GRAVITY_TARGET
#include "sim/gravity_vector_kernel.h"

namespace sim::detail {

namespace {

struct NeonLanes {
  // Lanes 2k and 2k + 1 in V[k].
  struct Doubles {
    float64x2_t V[4];
    friend Doubles operator+(Doubles a, Doubles b) {
      return {{vaddq_f64(a.V[0], b.V[0]), vaddq_f64(a.V[1], b.V[1]), vaddq_f64(a.V[2], b.V[2]),
               vaddq_f64(a.V[3], b.V[3])}};
    }
    friend Doubles operator-(Doubles a, Doubles b) {
      return {{vsubq_f64(a.V[0], b.V[0]), vsubq_f64(a.V[1], b.V[1]), vsubq_f64(a.V[2], b.V[2]),
               vsubq_f64(a.V[3], b.V[3])}};
    }
    friend Doubles operator*(Doubles a, Doubles b) {
      return {{vmulq_f64(a.V[0], b.V[0]), vmulq_f64(a.V[1], b.V[1]), vmulq_f64(a.V[2], b.V[2]),
               vmulq_f64(a.V[3], b.V[3])}};
    }
    friend Doubles operator/(Doubles a, Doubles b) {
      return {{vdivq_f64(a.V[0], b.V[0]), vdivq_f64(a.V[1], b.V[1]), vdivq_f64(a.V[2], b.V[2]),
               vdivq_f64(a.V[3], b.V[3])}};
    }
  };
  // All ones in the lanes where it holds.
  struct Mask {
    uint64x2_t V[4];
  };
  // Lanes 0 .. 3 in Lo, 4 .. 7 in Hi; their masks are all ones or all zeros in each lane.
  struct Singles {
    float32x4_t Lo, Hi;
  };
  static constexpr int VectorBytes = 16;
  // A second block beside the first pays only where one step's latency chain is longer than
  // the rest of its work, as with AVX-512's 512-bit steps; four 128-bit quarters already give
  // the processor four independent chains per step.
  static constexpr bool TwoBlocks = false;

  static Doubles Widen(Singles v) {
    return {{vcvt_f64_f32(vget_low_f32(v.Lo)), vcvt_high_f64_f32(v.Lo), vcvt_f64_f32(vget_low_f32(v.Hi)),
             vcvt_high_f64_f32(v.Hi)}};
  }
  static Singles Narrow(Doubles v) {
    return {vcvt_high_f32_f64(vcvt_f32_f64(v.V[0]), v.V[1]), vcvt_high_f32_f64(vcvt_f32_f64(v.V[2]), v.V[3])};
  }
  static Doubles Broadcast(double x) {
    const float64x2_t v = vdupq_n_f64(x);
    return {{v, v, v, v}};
  }
  static Doubles Zero() { return Broadcast(0.0); }
  static Doubles Load(const double* p) {
    return {{vld1q_f64(p), vld1q_f64(p + 2), vld1q_f64(p + 4), vld1q_f64(p + 6)}};
  }
  static void Store(double* p, Doubles v) {
    for (int k = 0; k < 4; ++k) vst1q_f64(p + 2 * k, v.V[k]);
  }
  static Doubles Sqrt(Doubles v) {
    return {{vsqrtq_f64(v.V[0]), vsqrtq_f64(v.V[1]), vsqrtq_f64(v.V[2]), vsqrtq_f64(v.V[3])}};
  }
  // The sign bit cleared, NaNs included, as the x86 kernels' and-not does.
  static Doubles Abs(Doubles v) {
    return {{vabsq_f64(v.V[0]), vabsq_f64(v.V[1]), vabsq_f64(v.V[2]), vabsq_f64(v.V[3])}};
  }
  static Doubles RoundToSingle(Doubles v) {
    Doubles r;
    for (int k = 0; k < 4; ++k) r.V[k] = vcvt_f64_f32(vcvt_f32_f64(v.V[k]));
    return r;
  }
  // Ordered: false where either is a NaN.
  static Mask Less(Doubles a, Doubles b) {
    return {{vcltq_f64(a.V[0], b.V[0]), vcltq_f64(a.V[1], b.V[1]), vcltq_f64(a.V[2], b.V[2]),
             vcltq_f64(a.V[3], b.V[3])}};
  }
  // Unordered: true where either is a NaN (equality is false there).
  static Mask Unequal(Doubles a, Doubles b) {
    Mask m;
    for (int k = 0; k < 4; ++k) {
      m.V[k] = vreinterpretq_u64_u32(vmvnq_u32(vreinterpretq_u32_u64(vceqq_f64(a.V[k], b.V[k]))));
    }
    return m;
  }
  static Mask And(Mask a, Mask b) {
    return {{vandq_u64(a.V[0], b.V[0]), vandq_u64(a.V[1], b.V[1]), vandq_u64(a.V[2], b.V[2]),
             vandq_u64(a.V[3], b.V[3])}};
  }
  // Each single lane's mask widened to its double lane: sign extension keeps all ones.
  static Mask FromSingles(Singles m) {
    const int32x4_t lo = vreinterpretq_s32_f32(m.Lo);
    const int32x4_t hi = vreinterpretq_s32_f32(m.Hi);
    return {{vreinterpretq_u64_s64(vmovl_s32(vget_low_s32(lo))), vreinterpretq_u64_s64(vmovl_high_s32(lo)),
             vreinterpretq_u64_s64(vmovl_s32(vget_low_s32(hi))), vreinterpretq_u64_s64(vmovl_high_s32(hi))}};
  }
  static Doubles Blend(Doubles a, Doubles b, Mask m) {
    return {{vbslq_f64(m.V[0], b.V[0], a.V[0]), vbslq_f64(m.V[1], b.V[1], a.V[1]),
             vbslq_f64(m.V[2], b.V[2], a.V[2]), vbslq_f64(m.V[3], b.V[3], a.V[3])}};
  }
  static bool All(Mask m) {
    const uint64x2_t all = vandq_u64(vandq_u64(m.V[0], m.V[1]), vandq_u64(m.V[2], m.V[3]));
    return vminvq_u32(vreinterpretq_u32_u64(all)) == 0xffffffffu;
  }
  static unsigned Bits(Mask m) {
    unsigned bits = 0;
    for (int k = 0; k < 4; ++k) {
      bits |= static_cast<unsigned>(vgetq_lane_u64(m.V[k], 0) & 1) << (2 * k);
      bits |= static_cast<unsigned>(vgetq_lane_u64(m.V[k], 1) & 1) << (2 * k + 1);
    }
    return bits;
  }
  // The 2 x 2 squares of the matrix, each transposed by a zip of its two rows.
  static void Transpose(const double (&m)[GravityBlock][GravityBlock], double (&t)[GravityBlock][GravityBlock]) {
    for (int r = 0; r < GravityBlock; r += 2) {
      for (int k = 0; k < GravityBlock; k += 2) {
        const float64x2_t r0 = vld1q_f64(&m[r][k]);
        const float64x2_t r1 = vld1q_f64(&m[r + 1][k]);
        vst1q_f64(&t[k][r], vzip1q_f64(r0, r1));
        vst1q_f64(&t[k + 1][r], vzip2q_f64(r0, r1));
      }
    }
  }

  static Singles SBroadcast(float x) { return {vdupq_n_f32(x), vdupq_n_f32(x)}; }
  static Singles SZero() { return SBroadcast(0.0f); }
  static Singles SLoad(const float* p) { return {vld1q_f32(p), vld1q_f32(p + 4)}; }
  static void SStore(float* p, Singles v) {
    vst1q_f32(p, v.Lo);
    vst1q_f32(p + 4, v.Hi);
  }
  static Singles SLaneIndex() {
    static constexpr float Index[8] = {0, 1, 2, 3, 4, 5, 6, 7};
    return SLoad(Index);
  }
  static Singles SAdd(Singles a, Singles b) { return {vaddq_f32(a.Lo, b.Lo), vaddq_f32(a.Hi, b.Hi)}; }
  static Singles SSub(Singles a, Singles b) { return {vsubq_f32(a.Lo, b.Lo), vsubq_f32(a.Hi, b.Hi)}; }
  static Singles SMul(Singles a, Singles b) { return {vmulq_f32(a.Lo, b.Lo), vmulq_f32(a.Hi, b.Hi)}; }
  static Singles SDiv(Singles a, Singles b) { return {vdivq_f32(a.Lo, b.Lo), vdivq_f32(a.Hi, b.Hi)}; }
  static Singles SLess(Singles a, Singles b) {
    return {vreinterpretq_f32_u32(vcltq_f32(a.Lo, b.Lo)), vreinterpretq_f32_u32(vcltq_f32(a.Hi, b.Hi))};
  }
  // Ordered and unequal: less or greater, both false for a NaN.
  static Singles SUnequalOrdered(Singles a, Singles b) {
    auto half = [](float32x4_t x, float32x4_t y) {
      return vreinterpretq_f32_u32(vorrq_u32(vcltq_f32(x, y), vcgtq_f32(x, y)));
    };
    return {half(a.Lo, b.Lo), half(a.Hi, b.Hi)};
  }
  static Singles SAnd(Singles a, Singles b) { return Bitwise(a, b, [](uint32x4_t x, uint32x4_t y) { return vandq_u32(x, y); }); }
  // Not a, and b: vbicq(b, a) is b and not a.
  static Singles SAndNot(Singles a, Singles b) {
    return Bitwise(a, b, [](uint32x4_t x, uint32x4_t y) { return vbicq_u32(y, x); });
  }
  static Singles SXor(Singles a, Singles b) { return Bitwise(a, b, [](uint32x4_t x, uint32x4_t y) { return veorq_u32(x, y); }); }

 private:
  template <class F>
  static Singles Bitwise(Singles a, Singles b, F f) {
    return {vreinterpretq_f32_u32(f(vreinterpretq_u32_f32(a.Lo), vreinterpretq_u32_f32(b.Lo))),
            vreinterpretq_f32_u32(f(vreinterpretq_u32_f32(a.Hi), vreinterpretq_u32_f32(b.Hi)))};
  }
};

}  // namespace

GravityRootCount GravityPairsNeon(const GravityColumns& c, int firstRow, int endRow, int firstCol,
                                  int endCol) {
  return WithRules(c, [&](auto wrap, auto lineUp) {
    return Pairs<NeonLanes, wrap, lineUp>(c, firstRow, endRow, firstCol, endCol);
  });
}

void GravityBlocksNeon(const GravityColumns& c, int firstBlock, int endBlock) {
  WithRules(c, [&](auto wrap, auto lineUp) {
    Blocks<NeonLanes, wrap, lineUp>(c, firstBlock, endBlock);
  });
}

bool NeonUsable() { return true; }

}  // namespace sim::detail
