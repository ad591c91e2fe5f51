// The x86-64 kernels' entry points on a processor that has none of them (sim/CMakeLists.txt
// builds this file instead of gravity_avx2.cpp, gravity_avx512.cpp and their dispatch): the
// portable kernel stands in, with the same bits, and the Usable() answers keep Auto and a forced
// AVX2 or AVX-512 on it (Resolve in gravity.cpp), so the stand-ins are there only to link.

#include "sim/gravity_kernel.h"

namespace sim::detail {

bool Avx2Usable() { return false; }

bool Avx512Usable() { return false; }

void GravityBlocksAvx2(const GravityColumns& c, int firstBlock, int endBlock) {
  GravityBlocksPortable(c, firstBlock, endBlock);
}

GravityRootCount GravityPairsAvx2(const GravityColumns& c, int firstRow, int endRow, int firstCol,
                                  int endCol) {
  return GravityPairsPortable(c, firstRow, endRow, firstCol, endCol);
}

void GravityBlocksAvx512(const GravityColumns& c, int firstBlock, int endBlock) {
  GravityBlocksPortable(c, firstBlock, endBlock);
}

GravityRootCount GravityPairsAvx512(const GravityColumns& c, int firstRow, int endRow,
                                    int firstCol, int endCol) {
  return GravityPairsPortable(c, firstRow, endRow, firstCol, endCol);
}

}  // namespace sim::detail
