// The NEON kernel's entry points in a build for a processor other than AArch64
// (sim/CMakeLists.txt builds gravity_neon.cpp there instead): the portable kernel stands in,
// with the same bits, and NeonUsable() keeps Auto and a forced NEON off it (Resolve in
// gravity.cpp), so the stand-ins are there only to link.

#include "sim/gravity_kernel.h"

namespace sim::detail {

bool NeonUsable() { return false; }

void GravityBlocksNeon(const GravityColumns& c, int firstBlock, int endBlock) {
  GravityBlocksPortable(c, firstBlock, endBlock);
}

GravityRootCount GravityPairsNeon(const GravityColumns& c, int firstRow, int endRow, int firstCol,
                                  int endCol) {
  return GravityPairsPortable(c, firstRow, endRow, firstCol, endCol);
}

}  // namespace sim::detail
