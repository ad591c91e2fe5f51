#include "sim/merge.h"

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "sim/collision.h"
#include "sim/merge_grid.h"
#include "sim/numeric.h"

namespace sim {
namespace {

// Momentum over mass: each product is rounded to single before the sum.
float MergedVelocity(float vi, float mi, float vj, float mj, float m) {
  return Sng((static_cast<double>(Sng(static_cast<double>(mj) * vj)) +
              Sng(static_cast<double>(mi) * vi)) / m);
}

// A mass-weighted mean of two 16-bit components lies between them, so the saturation of the
// conversion never acts; it only keeps an impossible value defined.
std::int16_t MergedColour(std::int16_t ci, float mi, std::int16_t cj, float mj, float m) {
  return CIntSat((static_cast<double>(cj) * mj + static_cast<double>(ci) * mi) / m);
}

// Merges particle j into particle i; i keeps its position, acceleration and phases.
void Absorb(Particle& a, const Particle& b, std::int16_t tailMax) {
  const float m = Sng(static_cast<double>(a.Mass) + b.Mass);
  // Two massless particles have no mean velocity or colour (0 / 0): the absorbing one keeps
  // its own, as it keeps everything else that the merge does not define.
  if (m != 0) {
    const float vx = MergedVelocity(a.VX, a.Mass, b.VX, b.Mass, m);
    const float vy = MergedVelocity(a.VY, a.Mass, b.VY, b.Mass, m);
    const std::int16_t red = MergedColour(a.Red, a.Mass, b.Red, b.Mass, m);
    const std::int16_t green = MergedColour(a.Green, a.Mass, b.Green, b.Mass, m);
    const std::int16_t blue = MergedColour(a.Blue, a.Mass, b.Blue, b.Mass, m);
    a.VX = vx;
    a.VY = vy;
    a.Red = red;
    a.Green = green;
    a.Blue = blue;
  }
  a.Mass = m;
  // Even points from the absorbed particle, odd points stay the absorbing one's own. A
  // negative TailMax (no trail) copies nothing.
  assert(tailMax < 0 || (a.Trail.size() == static_cast<std::size_t>(tailMax) + 1 &&
                         b.Trail.size() == a.Trail.size()));
  for (int k = 0; k <= tailMax; k += 2) {
    a.Trail[static_cast<std::size_t>(k)] = b.Trail[static_cast<std::size_t>(k)];
  }
}

// The pause after a merge: Int(M) + 1 event pumps, as a Single counter t = 0, 1, ... <= M
// gives. Counting in whole numbers gives the same count without the Single counter's stall
// at 2^24 (unreachable: masses stay below 5 per spawned particle).
void Pause(float mass, platform::EventPump& pump) {
  const double pumps = Int(mass) + 1;
  for (double t = 0; t < pumps; ++t) pump.DoEvents();
}

}  // namespace

void Merging::MergeCollisions(World& w, const MergeObserver& merged, platform::EventPump& pump) {
  if (w.S.Collisions == 0 || w.S.ParticleMax < 1) return;
  std::vector<Particle>& ps = w.Particles;
  assert(w.S.ParticleMax < static_cast<int>(ps.size()));
  detail::CollisionGrid& grid = grid_;
  grid.Build(w);
  // A particle has at most every other one as a candidate: room for that once, rather than
  // growth when a crowd first gathers.
  candidates_.reserve(static_cast<std::size_t>(w.S.ParticleMax) + 1);
  // The scalar pass, for each i, merges the first j from its cursor on that the collision test
  // accepts, then looks again from that same slot (which now holds the last live particle).
  // Between two merges nothing changes, so finding that first j among the grid's candidates
  // (all the others would be rejected) merges the same pairs in the same order.
  for (int i = 0; i <= w.S.ParticleMax; ++i) {
    int first = i + 1;
    while (first <= w.S.ParticleMax) {
      int j = -1;
      if (grid.Candidates(w, i, first, candidates_)) {
        for (int c : candidates_) {
          if (CheckCollision(w, i, c)) {
            j = c;
            break;
          }
        }
      } else {
        for (int k = first; k <= w.S.ParticleMax; ++k) {
          const std::size_t sk = static_cast<std::size_t>(k);
          if (ps[static_cast<std::size_t>(i)].CollisionPhase == ps[sk].CollisionPhase &&
              CheckCollision(w, i, k)) {
            j = k;
            break;
          }
        }
      }
      if (j < 0) break;
      Particle& a = ps[static_cast<std::size_t>(i)];
      Absorb(a, ps[static_cast<std::size_t>(j)], w.S.TailMax);
      const int lastLive = w.S.ParticleMax;
      if (j != lastLive) ps[static_cast<std::size_t>(j)] = ps[static_cast<std::size_t>(lastLive)];
      w.S.ParticleMax = static_cast<std::int16_t>(lastLive - 1);
      grid.Remove(j, lastLive);
      if (merged) merged();
      Pause(a.Mass, pump);
      first = j;
    }
  }
}

void MergeCollisionsReference(World& w, const MergeObserver& merged, platform::EventPump& pump) {
  if (w.S.Collisions == 0) return;
  std::vector<Particle>& ps = w.Particles;
  assert(w.S.ParticleMax < static_cast<int>(ps.size()));
  // Both loops read the live bound at every step: a merge lowers it, and the slot it frees is
  // refilled by the last live particle, which is tested against i next (j does not advance).
  for (int i = 0; i <= w.S.ParticleMax; ++i) {
    for (int j = i + 1; j <= w.S.ParticleMax;) {
      Particle& a = ps[static_cast<std::size_t>(i)];
      const Particle& b = ps[static_cast<std::size_t>(j)];
      if (a.CollisionPhase != b.CollisionPhase || !CheckCollision(w, i, j)) {
        ++j;
        continue;
      }
      Absorb(a, b, w.S.TailMax);
      const int lastLive = w.S.ParticleMax;
      if (j != lastLive) ps[static_cast<std::size_t>(j)] = ps[static_cast<std::size_t>(lastLive)];
      w.S.ParticleMax = static_cast<std::int16_t>(lastLive - 1);
      if (merged) merged();
      Pause(a.Mass, pump);
    }
  }
}

}  // namespace sim
