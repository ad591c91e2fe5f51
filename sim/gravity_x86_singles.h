#pragma once
// The singles' operations of gravity_vector_kernel.h on x86-64: a block's eight singles in one
// 256-bit vector, shared by the AVX2 and the AVX-512 kernel. Included by those two files only,
// after <immintrin.h> and their VORNEL_GRAVITY_TARGET, inside their anonymous namespace, so
// each file's copy is made for its own target; their lane types derive from it.

struct Avx256Singles {
  using Singles = __m256;
  VORNEL_GRAVITY_TARGET static Singles SBroadcast(float x) { return _mm256_set1_ps(x); }
  VORNEL_GRAVITY_TARGET static Singles SZero() { return _mm256_setzero_ps(); }
  VORNEL_GRAVITY_TARGET static Singles SLoad(const float* p) { return _mm256_loadu_ps(p); }
  VORNEL_GRAVITY_TARGET static void SStore(float* p, Singles v) { _mm256_storeu_ps(p, v); }
  VORNEL_GRAVITY_TARGET static Singles SLaneIndex() { return _mm256_setr_ps(0, 1, 2, 3, 4, 5, 6, 7); }
  VORNEL_GRAVITY_TARGET static Singles SAdd(Singles a, Singles b) { return _mm256_add_ps(a, b); }
  VORNEL_GRAVITY_TARGET static Singles SSub(Singles a, Singles b) { return _mm256_sub_ps(a, b); }
  VORNEL_GRAVITY_TARGET static Singles SMul(Singles a, Singles b) { return _mm256_mul_ps(a, b); }
  VORNEL_GRAVITY_TARGET static Singles SDiv(Singles a, Singles b) { return _mm256_div_ps(a, b); }
  VORNEL_GRAVITY_TARGET static Singles SLess(Singles a, Singles b) { return _mm256_cmp_ps(a, b, _CMP_LT_OQ); }
  VORNEL_GRAVITY_TARGET static Singles SUnequalOrdered(Singles a, Singles b) {
    return _mm256_cmp_ps(a, b, _CMP_NEQ_OQ);
  }
  VORNEL_GRAVITY_TARGET static Singles SAnd(Singles a, Singles b) { return _mm256_and_ps(a, b); }
  VORNEL_GRAVITY_TARGET static Singles SAndNot(Singles a, Singles b) { return _mm256_andnot_ps(a, b); }
  VORNEL_GRAVITY_TARGET static Singles SXor(Singles a, Singles b) { return _mm256_xor_ps(a, b); }
};
