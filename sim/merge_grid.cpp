#include "sim/merge_grid.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstddef>

#include "sim/collision.h"

namespace sim::detail {
namespace {

// Why no pair that the collision test accepts is ever left out. The test rejects every pair
// with dist > 2 (r_i + r_j); a pair it accepts therefore has dist <= c, c = 2 (r_i + r_j) as
// the test rounds it (or a NaN dist, impossible between finite positions). dist, the rounded
// root of dx^2 + dy^2 with exact squares, is at least |dx|, and dx is X(i) - X(j) rounded to
// single: |X(i) - X(j)| <= |dx| (1 + 2^-23) + 2^-149. So the true offset on each axis is at
// most 2 (r_i + r_max) (1 + 2^-22) + 2^-148. The reach below adds to that generous margins
// for its own roundings and for those of the bounds x -/+ reach (at most |x| 2^-53 each), so
// the bounds enclose every such partner; the cell of a coordinate is a monotone function of
// it, so the partner's cell lies in the range of cells between the bounds' cells.
constexpr double RelativeMargin = 0x1p-18;
constexpr double PositionMargin = 0x1p-48;
constexpr double AbsoluteMargin = 0x1p-126;

// At most this many cells per placed particle (plus a few): past it the cells grow instead.
constexpr double CellsPerParticle = 4;

}  // namespace

int CollisionGrid::CellX(double x) const {
  const double c = std::floor((x - originX_) * cellsPerUnit_);
  return static_cast<int>(std::clamp(c, 0.0, static_cast<double>(columns_ - 1)));
}

int CollisionGrid::CellY(double y) const {
  const double c = std::floor((y - originY_) * cellsPerUnit_);
  return static_cast<int>(std::clamp(c, 0.0, static_cast<double>(rows_ - 1)));
}

void CollisionGrid::Build(const World& w) {
  const int count = w.S.ParticleMax + 1 > 0 ? w.S.ParticleMax + 1 : 0;
  assert(count <= static_cast<int>(w.Particles.size()));
  const std::size_t n = static_cast<std::size_t>(count);
  items_.resize(n);
  itemOfSlot_.resize(n);
  cellOfSlot_.resize(n);

  // Only particles with a finite position and radius get a cell; the others are kept apart
  // and offered as candidates to every particle.
  maxRadius_ = 0;
  double minX = 0, maxX = 0, minY = 0, maxY = 0;
  bool anyPlaced = false;
  for (std::size_t s = 0; s < n; ++s) {
    const Particle& p = w.Particles[s];
    const double r = Radius(p.Mass);
    const bool placed = std::isfinite(p.X) && std::isfinite(p.Y) && std::isfinite(r);
    cellOfSlot_[s] = placed ? 0 : -1;
    if (!placed) continue;
    if (!anyPlaced) {
      minX = maxX = p.X;
      minY = maxY = p.Y;
      anyPlaced = true;
    }
    minX = std::min(minX, static_cast<double>(p.X));
    maxX = std::max(maxX, static_cast<double>(p.X));
    minY = std::min(minY, static_cast<double>(p.Y));
    maxY = std::max(maxY, static_cast<double>(p.Y));
    maxRadius_ = std::max(maxRadius_, r);
  }

  // Cells of twice the largest reach of two particles of the largest radius: a particle's
  // partners lie in the 3 x 3 cells around it, until merging has grown it.
  double side = 4 * maxRadius_;
  if (!(side > 0)) side = 1;
  const double cap = CellsPerParticle * count + 64;
  // Room for the most cells this count can have, so that a population spreading out later
  // does not make a pass allocate.
  cellStart_.reserve(static_cast<std::size_t>(cap) + 2);
  double columns = std::floor((maxX - minX) / side) + 1;
  double rows = std::floor((maxY - minY) / side) + 1;
  while (columns * rows > cap) {
    side *= 2;
    columns = std::floor((maxX - minX) / side) + 1;
    rows = std::floor((maxY - minY) / side) + 1;
  }
  originX_ = minX;
  originY_ = minY;
  cellsPerUnit_ = 1 / side;
  columns_ = static_cast<int>(columns);
  rows_ = static_cast<int>(rows);

  // A counting sort by cell, slots in increasing order within each cell.
  const int cells = columns_ * rows_;
  const int loose = cells;  // the cell of the particles without a place
  cellStart_.assign(static_cast<std::size_t>(cells) + 2, 0);
  for (std::size_t s = 0; s < n; ++s) {
    const Particle& p = w.Particles[s];
    const int c = cellOfSlot_[s] < 0 ? loose : CellY(p.Y) * columns_ + CellX(p.X);
    cellOfSlot_[s] = c;
    ++cellStart_[static_cast<std::size_t>(c) + 1];
  }
  for (std::size_t c = 1; c < cellStart_.size(); ++c) cellStart_[c] += cellStart_[c - 1];
  // cellStart_[c] now runs as the fill position of cell c; afterwards it is the start of c + 1.
  for (std::size_t s = 0; s < n; ++s) {
    const Particle& p = w.Particles[s];
    const int at = cellStart_[static_cast<std::size_t>(cellOfSlot_[s])]++;
    items_[static_cast<std::size_t>(at)] = Item{p.X, p.Y, static_cast<std::int32_t>(s), p.CollisionPhase};
    itemOfSlot_[s] = at;
  }
  for (std::size_t c = cellStart_.size() - 1; c > 0; --c) cellStart_[c] = cellStart_[c - 1];
  cellStart_[0] = 0;
}

bool CollisionGrid::Candidates(const World& w, int i, int first, std::vector<int>& out) const {
  out.clear();
  const Particle& p = w.Particles[static_cast<std::size_t>(i)];
  const int cells = columns_ * rows_;
  const int looseStart = cellStart_[static_cast<std::size_t>(cells)];
  const double r = Radius(p.Mass);
  if (itemOfSlot_[static_cast<std::size_t>(i)] >= looseStart || !std::isfinite(r)) return false;

  const double reach = 2 * (r + maxRadius_) * (1 + RelativeMargin) + AbsoluteMargin;
  const double reachX = reach + std::fabs(static_cast<double>(p.X)) * PositionMargin;
  const double reachY = reach + std::fabs(static_cast<double>(p.Y)) * PositionMargin;
  const double loX = p.X - reachX, hiX = p.X + reachX;
  const double loY = p.Y - reachY, hiY = p.Y + reachY;
  const int c0 = CellX(loX), c1 = CellX(hiX);
  const int r0 = CellY(loY), r1 = CellY(hiY);
  for (int row = r0; row <= r1; ++row) {
    // The cells of one row are neighbours in the item list.
    const int begin = cellStart_[static_cast<std::size_t>(row * columns_ + c0)];
    const int end = cellStart_[static_cast<std::size_t>(row * columns_ + c1 + 1)];
    for (int k = begin; k < end; ++k) {
      const Item& q = items_[static_cast<std::size_t>(k)];
      // A removed particle has slot -1, below every first.
      if (q.Slot < first || q.Phase != p.CollisionPhase) continue;
      if (q.X < loX || q.X > hiX || q.Y < loY || q.Y > hiY) continue;
      out.push_back(q.Slot);
    }
  }
  const int looseEnd = cellStart_[static_cast<std::size_t>(cells) + 1];
  for (int k = looseStart; k < looseEnd; ++k) {
    const Item& q = items_[static_cast<std::size_t>(k)];
    if (q.Slot >= first && q.Phase == p.CollisionPhase) out.push_back(q.Slot);
  }
  // Removals reorder slots, so the cells' own order is not enough.
  std::sort(out.begin(), out.end());
  return true;
}

void CollisionGrid::Remove(int j, int last) {
  const std::size_t sj = static_cast<std::size_t>(j);
  items_[static_cast<std::size_t>(itemOfSlot_[sj])].Slot = -1;
  if (j == last) return;
  const int moved = itemOfSlot_[static_cast<std::size_t>(last)];
  items_[static_cast<std::size_t>(moved)].Slot = j;
  itemOfSlot_[sj] = moved;
}

}  // namespace sim::detail
