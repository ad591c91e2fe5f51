#pragma once
// The pull on blocks of pulled particles, shared by the portable and the AVX2 kernels. Each
// lane of a block owns one pulled particle i and sums over j in increasing order, exactly as
// the plain loop does, so every accumulator sees the same roundings in the same sequence.

#include <cstdint>

namespace sim::detail {

/// Pulled particles per block: the lanes of two 4-wide double vectors.
inline constexpr int GravityBlock = 8;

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
};

/// Fills AX and AY of the pulled particles in blocks [firstBlock, endBlock).
using GravityKernel = void (*)(const GravityColumns& c, int firstBlock, int endBlock);

/// Plain C++; gives the bits of the scalar loop on any processor.
void GravityBlocksPortable(const GravityColumns& c, int firstBlock, int endBlock);

/// AVX2 intrinsics, with the same bits; call only where the processor has AVX2.
void GravityBlocksAvx2(const GravityColumns& c, int firstBlock, int endBlock);

/// True when this build has the AVX2 kernel and the processor (and the system) can run it.
bool Avx2Usable();

}  // namespace sim::detail
