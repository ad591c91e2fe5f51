#pragma once
// The pull on blocks of pulled particles, shared by the portable, AVX2, AVX-512 and NEON kernels. Each
// lane of a block owns one pulled particle i and sums over j in increasing order, exactly as
// the plain loop does, so every accumulator sees the same roundings in the same sequence.
//
// The pair kernels visit each unordered pair once and give both of its particles their term,
// with one square root for the two (the distance is the same from either side whenever the
// two offsets have the same magnitudes). They work on tiles: row block a against column block
// b > a. A tile adds the terms of b's particles to a's sums in increasing j, and those of a's
// particles to b's sums in increasing i. The order every sum needs (increasing j) is then kept
// when a's sums see the column blocks in increasing order and b's sums see the row blocks in
// increasing order, the diagonal tile (b, b) last of them.

#include <cstdint>
#include <type_traits>

#include "sim/gravity.h"

namespace sim::detail {

/// Pulled particles per block: the lanes of two 4-wide double vectors, or of one 8-wide.
inline constexpr int GravityBlock = 8;

/// The pair kernels' sums of one block (singles' values, in double), on a cache line each for
/// x and y: a column block's sums pass from the thread of one band to the next, and a line
/// shared with a neighbouring block would pass back and forth.
struct alignas(64) GravitySums {
  double X[GravityBlock];
  double Y[GravityBlock];
};

/// The population in columns, as the kernels read it. The columns hold Count values, padded
/// with harmless ones to a whole number of blocks; the wrap columns are filled only when Wrap.
struct GravityColumns {
  int Count = 0;                    ///< live particles, ParticleMax + 1
  bool Wrap = false;                ///< WrapScreen non-zero
  bool LineUp = false;              ///< LineUp non-zero
  const float* X = nullptr;
  const float* Y = nullptr;
  const float* Mass = nullptr;
  const float* Phase = nullptr;     ///< GravityPhase, exact as a single
  const double* XPlus = nullptr;    ///< X + ViewWidth in double, as the wrap step forms it
  const double* XMinus = nullptr;   ///< X - ViewWidth
  const double* YPlus = nullptr;    ///< Y + ViewHeight
  const double* YMinus = nullptr;   ///< Y - ViewHeight
  float* AX = nullptr;              ///< results, one per padded lane
  float* AY = nullptr;
  GravitySums* Sums = nullptr;      ///< the pair kernels' sums, one entry per block
};

/// Calls f(wrap, lineUp) with the columns' WrapScreen and LineUp as compile-time constants
/// (std::bool_constant), so that each kernel is made once for each of the four.
template <class F>
decltype(auto) WithRules(const GravityColumns& c, const F& f) {
  if (c.Wrap) {
    if (c.LineUp) return f(std::true_type{}, std::true_type{});
    return f(std::true_type{}, std::false_type{});
  }
  if (c.LineUp) return f(std::false_type{}, std::true_type{});
  return f(std::false_type{}, std::false_type{});
}

/// Fills AX and AY of the pulled particles in blocks [firstBlock, endBlock).
using GravityBlockKernel = void (*)(const GravityColumns& c, int firstBlock, int endBlock);

/// Plain C++; gives the bits of the scalar loop on any processor.
void GravityBlocksPortable(const GravityColumns& c, int firstBlock, int endBlock);

/// AVX2 intrinsics, with the same bits; call only where the processor has AVX2.
void GravityBlocksAvx2(const GravityColumns& c, int firstBlock, int endBlock);

/// Adds the terms of the tiles (a, b) with a in [firstRow, endRow), b in [firstCol, endCol) and
/// a <= b to Sums, column by column, each column's rows in increasing order; a == b
/// is the diagonal tile, the pairs inside one block, each side on its own and guarded. The
/// other tiles' steps are taken unguarded: a step the guards would skip leaves its sum
/// non-finite, and the block must then be done again with the block kernel. Returns the
/// tiles' pairs and second roots.
using GravityPairKernel = GravityRootCount (*)(const GravityColumns& c, int firstRow, int endRow,
                                               int firstCol, int endCol);

/// The pair kernel in plain C++.
GravityRootCount GravityPairsPortable(const GravityColumns& c, int firstRow, int endRow,
                                      int firstCol, int endCol);

/// The pair kernel in AVX2 intrinsics; call only where Avx2Usable().
GravityRootCount GravityPairsAvx2(const GravityColumns& c, int firstRow, int endRow, int firstCol,
                                  int endCol);

/// The block kernel in AVX-512 intrinsics (the doubles of a block in one vector); call only
/// where Avx512Usable().
void GravityBlocksAvx512(const GravityColumns& c, int firstBlock, int endBlock);

/// The pair kernel in AVX-512 intrinsics; call only where Avx512Usable().
GravityRootCount GravityPairsAvx512(const GravityColumns& c, int firstRow, int endRow,
                                    int firstCol, int endCol);

/// The block kernel in NEON intrinsics (AArch64), with the same bits; call only where
/// NeonUsable().
void GravityBlocksNeon(const GravityColumns& c, int firstBlock, int endBlock);

/// The pair kernel in NEON intrinsics; call only where NeonUsable().
GravityRootCount GravityPairsNeon(const GravityColumns& c, int firstRow, int endRow, int firstCol,
                                  int endCol);

/// True when this build has the NEON kernel: an AArch64 build, whose processors all have NEON.
bool NeonUsable();

/// True when this build has the AVX-512 kernel and the processor and the system can run it.
bool Avx512Usable();

/// True when this build has the AVX2 kernel and the processor (and the system) can run it.
bool Avx2Usable();

}  // namespace sim::detail
