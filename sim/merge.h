#pragma once
// The merging pass: touching particles of one collision phase become one heavier particle.

#include <functional>

#include "platform/services.h"
#include "sim/merge_grid.h"
#include "sim/particle.h"

namespace sim {

/// Called after each merge, once the merge is whole and before the pause that follows it: the
/// saver sets its pen width to 2 there, before any event of the pause is handled.
using MergeObserver = std::function<void()>;

/// The fast merging pass, with the grid and candidate list it keeps from frame to frame so that
/// a pass allocates nothing once a population of its size has been seen. The run owns one.
class Merging {
 public:
  /// Does nothing when w.S.Collisions is 0. Calls merged() after each merge and then
  /// pump.DoEvents() Int(M)+1 times. Finds the pairs through a grid: merges exactly the pairs of
  /// MergeCollisionsReference, in its order, with its slot moves and pumps.
  void MergeCollisions(World& w, const MergeObserver& merged, platform::EventPump& pump);

 private:
  detail::CollisionGrid grid_;
  std::vector<int> candidates_;
};

/// The plain scalar pass over every pair: the reference for the fast one, kept forever.
void MergeCollisionsReference(World& w, const MergeObserver& merged, platform::EventPump& pump);

}  // namespace sim
