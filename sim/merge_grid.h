#pragma once
// A uniform grid over the live particles for the merging pass: for one particle it yields
// every particle that the collision test could accept, without looking at the others.
// Positions do not change during a pass; slots do (a removal moves the last live particle),
// and the grid follows them.

#include <cstdint>
#include <vector>

#include "sim/particle.h"

namespace sim::detail {

class CollisionGrid {
 public:
  /// Builds the grid over the live slots 0 .. ParticleMax of w. Reuses its memory.
  void Build(const World& w);

  /// Puts into out, in increasing order, every live slot j >= first whose collision phase is
  /// that of particle i and which lies near enough to i, at i's radius now (it grows as i
  /// absorbs others), for the collision test to accept the pair. Returns false, leaving out
  /// empty, when i itself has no place in the grid (a position or radius that is not finite):
  /// then every pair of i must be tested.
  bool Candidates(const World& w, int i, int first, std::vector<int>& out) const;

  /// Slot j's particle is gone and the particle of slot last has moved into slot j (when j is
  /// last, it is only gone).
  void Remove(int j, int last);

 private:
  // One particle as placed: its position at the build, its slot now (-1 once removed).
  struct Item {
    float X;
    float Y;
    std::int32_t Slot;
    std::int16_t Phase;
  };

  int CellX(double x) const;
  int CellY(double y) const;

  double originX_ = 0;
  double originY_ = 0;
  double cellsPerUnit_ = 1;  // the inverse of the cell's side
  int columns_ = 1;
  int rows_ = 1;
  double maxRadius_ = 0;     // of the placed particles at the build (only i's can grow)
  std::vector<int> cellStart_;  // items of cell c: cellStart_[c] .. cellStart_[c + 1] - 1;
                                // the last cell holds the particles without a place
  std::vector<Item> items_;
  std::vector<int> itemOfSlot_;
  std::vector<int> cellOfSlot_;  // scratch of the build
};

}  // namespace sim::detail
