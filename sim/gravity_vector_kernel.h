#pragma once
// The vector gravity kernels, written once: AVX2 and AVX-512 on x86-64, NEON on AArch64. A
// block's eight singles are V::Singles (one 256-bit vector on x86-64, two 128-bit ones with
// NEON); the double-precision part of a step works on the block's eight lanes as V::Doubles,
// two 256-bit halves (gravity_avx2.cpp), one 512-bit vector (gravity_avx512.cpp) or four
// 128-bit quarters (gravity_neon.cpp). Every lane goes through the operations of the scalar
// loop in its order, so every width gives its bits; and a processor without AVX-512 still
// tests the AVX-512 kernel's steps through the AVX2 kernel, all but the width's own operations
// and the loop over two blocks (TwoBlocks).
//
// Included only by those files, each after defining VORNEL_GRAVITY_TARGET as its target
// attribute (empty for NEON, which every AArch64 processor has), which every function here
// carries: only code reached through a kernel's entry points uses the wider instructions
// (compiling the files with -mavx2 would let the compiler place such code in inline functions
// that the rest of the program shares). It all sits in an anonymous namespace, so that each
// file's copy is its own, made for its own target. No fused multiply-add: the x86 targets name
// no FMA, NEON's vfma is never called, and every product is rounded before its sum, as the
// scalar loop does (-ffp-contract=off keeps the compiler from fusing them anywhere, which GCC
// for AArch64 otherwise does by default).
//
// What V gives: Doubles (with + - * /) and Mask (a condition per lane); Widen (singles to
// doubles), Narrow, Broadcast, Zero, Load and Store (aligned), Sqrt, Abs, RoundToSingle (what
// storing into a single does), Less (ordered), Unequal (unordered), And, FromSingles (a mask
// of singles' lanes), Blend (the second operand where the mask holds), All, Bits (lane k in
// bit k) and Transpose (of 8 x 8 doubles); VectorBytes, a register's size; and TwoBlocks, true
// where the block kernel runs two blocks side by side. For the singles: Singles, whose masks
// are Singles too (all ones where a condition holds), SBroadcast, SZero, SLoad and SStore
// (unaligned), SLaneIndex (0 .. 7), SAdd, SSub, SMul, SDiv, SLess and SUnequalOrdered (both
// false for a NaN), SAnd, SAndNot (the first operand's complement and the second) and SXor.

#ifndef VORNEL_GRAVITY_TARGET
#error "define VORNEL_GRAVITY_TARGET, the kernel's target attribute, before including this header"
#endif

#include <cstdint>

#include "sim/gravity_kernel.h"

namespace sim::detail {
namespace {

template <class V>
using Doubles = typename V::Doubles;
template <class V>
using Mask = typename V::Mask;
template <class V>
using Singles = typename V::Singles;

// The block's pulled particles: lane k holds particle i0 + k.
template <class V>
struct Pulled {
  Singles<V> X, Y, Mass, Phase, Index;
  Doubles<V> XD, YD;  // the coordinates as doubles, for the wrap terms
};

// The accumulators ax and ay of the eight lanes, as doubles that always hold a single's value.
template <class V>
struct Sums {
  Doubles<V> AX, AY;
};

// One guarded step acc + offset * q. It fits in a single exactly when its magnitude is below
// the midpoint between the largest single and 2^128 (2^128 - 2^103, a double): from there on
// it rounds to infinity (the largest single's last bit is odd, so the tie goes up). A NaN fails
// the ordered comparison. A failed step keeps the accumulator by a blend, not by adding 0, so
// a -0 stays -0.
template <class V>
VORNEL_GRAVITY_TARGET inline Doubles<V> Accumulate(Doubles<V> acc, Doubles<V> offset, Doubles<V> q,
                                                   Mask<V> stepOk) {
  const Doubles<V> next = acc + offset * q;
  const Mask<V> fits = V::Less(V::Abs(next), V::Broadcast(0x1.fffffep127 + 0x1p103));
  return V::Blend(acc, V::RoundToSingle(next), V::And(stepOk, fits));
}

// The wrap's offsets: three-term sums, rounded to single after each term.
template <class V>
VORNEL_GRAVITY_TARGET inline void WrapOffsets(const GravityColumns& c, int j, const Pulled<V>& p,
                                              Doubles<V>& dxd, Doubles<V>& dyd) {
  dxd = V::RoundToSingle(dxd + (V::Broadcast(c.XPlus[j]) - p.XD));
  dxd = V::RoundToSingle(dxd + (V::Broadcast(c.XMinus[j]) - p.XD));
  dyd = V::RoundToSingle(dyd + (V::Broadcast(c.YPlus[j]) - p.YD));
  dyd = V::RoundToSingle(dyd + (V::Broadcast(c.YMinus[j]) - p.YD));
}

// One j for all eight lanes. Outside the block (Middle false) no lane is j, and with LineUp
// the sign of every lane is the same: flipAll. The single operations (the offsets, the ratio,
// its sign and the factor 4) give the bits of the double operations rounded to single: one
// IEEE operation on singles, and 53 >= 2 x 24 + 2 makes the double rounding innocuous.
//
// Guarded, it is the scalar step with its two guards. Unguarded, a step that the guards would
// skip is taken anyway, and it always leaves a non-finite accumulator, which later steps keep
// non-finite: a non-finite ratio makes q non-finite; d2 = 0 happens only for dx = dy = 0 (a
// non-zero offset squares to at least 2^-298, whose root is at least 2^-149), and 0 x (r / 0)
// is NaN; a sum that does not fit rounds to an infinity or is NaN. The block is then done
// again, guarded (see Blocks).
template <class V, bool Wrap, bool LineUp, bool Guarded, bool Middle>
VORNEL_GRAVITY_TARGET inline void Step(const GravityColumns& c, int j, const Pulled<V>& p,
                                       Singles<V> flipAll, Sums<V>& s) {
  static_assert(Guarded || !Middle, "the pair j = i is skipped only by the guarded step");
  const Singles<V> signBit = V::SBroadcast(-0.0f);
  const Singles<V> dx = V::SSub(V::SBroadcast(c.X[j]), p.X);
  const Singles<V> dy = V::SSub(V::SBroadcast(c.Y[j]), p.Y);
  Singles<V> ratio = V::SDiv(V::SBroadcast(c.Mass[j]), p.Mass);
  // A pair whose ratio is not a finite single (a pulled mass of 0, or a tiny one) is skipped.
  Singles<V> take = V::SZero();
  if constexpr (Guarded) {
    take = V::SLess(V::SAndNot(signBit, ratio), V::SBroadcast(__builtin_inff()));
  }
  Singles<V> flip = flipAll;
  if constexpr (Middle) {
    const Singles<V> jv = V::SBroadcast(static_cast<float>(j));
    take = V::SAnd(take, V::SUnequalOrdered(p.Index, jv));
    // Sgn(i - j) is -1 for the lanes below j.
    if constexpr (LineUp) flip = V::SAnd(V::SLess(p.Index, jv), signBit);
  }
  if constexpr (!LineUp) {
    flip = V::SAnd(V::SUnequalOrdered(p.Phase, V::SBroadcast(c.Phase[j])), signBit);
  }
  ratio = V::SXor(ratio, flip);
  if constexpr (Wrap) ratio = V::SMul(ratio, V::SBroadcast(4.0f));

  Doubles<V> dxd = V::Widen(dx);
  Doubles<V> dyd = V::Widen(dy);
  if constexpr (Wrap) WrapOffsets<V>(c, j, p, dxd, dyd);
  const Doubles<V> r = V::Widen(ratio);
  // Squares of singles are exact in double; their sum and the root round once each.
  const Doubles<V> sum = dxd * dxd + dyd * dyd;
  const Doubles<V> d = V::RoundToSingle(V::Sqrt(sum));
  const Doubles<V> d2 = d * d;
  const Doubles<V> q = r / d2;
  if constexpr (Guarded) {
    // "Divisor zero" as the scalar test reads it: a NaN d2 is not zero and goes on to fail
    // the range test instead.
    const Mask<V> stepOk = V::And(V::FromSingles(take), V::Unequal(d2, V::Zero()));
    s.AX = Accumulate<V>(s.AX, dxd, q, stepOk);
    s.AY = Accumulate<V>(s.AY, dyd, q, stepOk);
  } else {
    s.AX = V::RoundToSingle(s.AX + dxd * q);
    s.AY = V::RoundToSingle(s.AY + dyd * q);
  }
}

// True when every lane of the sums is finite.
template <class V>
VORNEL_GRAVITY_TARGET inline bool AllFinite(const Sums<V>& s) {
  const Doubles<V> inf = V::Broadcast(__builtin_inf());
  return V::All(V::And(V::Less(V::Abs(s.AX), inf), V::Less(V::Abs(s.AY), inf)));
}

// The sums of one block over all j: below the block every lane has i > j (Sgn +1); above it
// every real lane has i < j. The pairs inside the block, with j = i among them, are always
// guarded.
template <class V, bool Wrap, bool LineUp, bool Guarded>
VORNEL_GRAVITY_TARGET inline Sums<V> BlockSums(const GravityColumns& c, const Pulled<V>& p, int i0,
                                               int iEnd) {
  const Singles<V> noFlip = V::SZero();
  const Singles<V> flipEvery = V::SBroadcast(-0.0f);
  Sums<V> s;
  s.AX = s.AY = V::Zero();
  for (int j = 0; j < i0; ++j) Step<V, Wrap, LineUp, Guarded, false>(c, j, p, noFlip, s);
  for (int j = i0; j < iEnd; ++j) Step<V, Wrap, LineUp, true, true>(c, j, p, noFlip, s);
  for (int j = iEnd; j < c.Count; ++j) Step<V, Wrap, LineUp, Guarded, false>(c, j, p, flipEvery, s);
  return s;
}

// The sums of two neighbouring blocks, i0 .. i0 + 7 full and the second ending at iEnd, step
// by step together: the same steps as BlockSums takes for each, unguarded outside each one's
// own block. A step's sums pass through an addition and two conversions before the next step
// can use them, a chain longer than the rest of a 512-bit step takes: two blocks' independent
// chains keep the processor busy in that time.
template <class V, bool Wrap, bool LineUp>
VORNEL_GRAVITY_TARGET inline void TwoBlockSums(const GravityColumns& c, const Pulled<V>& p0,
                                               const Pulled<V>& p1, int i0, int iEnd, Sums<V>& s0,
                                               Sums<V>& s1) {
  const Singles<V> noFlip = V::SZero();
  const Singles<V> flipEvery = V::SBroadcast(-0.0f);
  const int i1 = i0 + GravityBlock;
  s0.AX = s0.AY = s1.AX = s1.AY = V::Zero();
  for (int j = 0; j < i0; ++j) {
    Step<V, Wrap, LineUp, false, false>(c, j, p0, noFlip, s0);
    Step<V, Wrap, LineUp, false, false>(c, j, p1, noFlip, s1);
  }
  for (int j = i0; j < i1; ++j) {
    Step<V, Wrap, LineUp, true, true>(c, j, p0, noFlip, s0);
    Step<V, Wrap, LineUp, false, false>(c, j, p1, noFlip, s1);
  }
  for (int j = i1; j < iEnd; ++j) {
    Step<V, Wrap, LineUp, false, false>(c, j, p0, flipEvery, s0);
    Step<V, Wrap, LineUp, true, true>(c, j, p1, noFlip, s1);
  }
  for (int j = iEnd; j < c.Count; ++j) {
    Step<V, Wrap, LineUp, false, false>(c, j, p0, flipEvery, s0);
    Step<V, Wrap, LineUp, false, false>(c, j, p1, flipEvery, s1);
  }
}

// The block's particles as the block kernel and both sides of a tile read them: lane k holds
// particle b0 + k.
template <class V>
VORNEL_GRAVITY_TARGET inline Pulled<V> LoadBlock(const GravityColumns& c, int b0) {
  const Singles<V> laneIndex = V::SLaneIndex();
  Pulled<V> p;
  p.X = V::SLoad(c.X + b0);
  p.Y = V::SLoad(c.Y + b0);
  p.Mass = V::SLoad(c.Mass + b0);
  p.Phase = V::SLoad(c.Phase + b0);
  p.Index = V::SAdd(V::SBroadcast(static_cast<float>(b0)), laneIndex);
  p.XD = V::Widen(p.X);
  p.YD = V::Widen(p.Y);
  return p;
}

template <class V>
VORNEL_GRAVITY_TARGET inline void StoreResults(const GravityColumns& c, int i0, const Sums<V>& s) {
  // The lanes hold singles' values, so this conversion is exact.
  V::SStore(c.AX + i0, V::Narrow(s.AX));
  V::SStore(c.AY + i0, V::Narrow(s.AY));
}

// Most blocks never meet a guard: the unguarded steps then give the guarded bits. A non-finite
// sum shows that some step of the block would have been skipped, and the block is done again.
template <class V, bool Wrap, bool LineUp>
VORNEL_GRAVITY_TARGET inline void OneBlock(const GravityColumns& c, int b) {
  const int i0 = b * GravityBlock;
  const int iEnd = i0 + GravityBlock < c.Count ? i0 + GravityBlock : c.Count;
  const Pulled<V> p = LoadBlock<V>(c, i0);
  Sums<V> s = BlockSums<V, Wrap, LineUp, false>(c, p, i0, iEnd);
  if (!AllFinite<V>(s)) s = BlockSums<V, Wrap, LineUp, true>(c, p, i0, iEnd);
  StoreResults<V>(c, i0, s);
}

template <class V, bool Wrap, bool LineUp>
VORNEL_GRAVITY_TARGET void Blocks(const GravityColumns& c, int firstBlock, int endBlock) {
  if constexpr (V::TwoBlocks) {
    // Two blocks at a time while there are two, then the last one alone.
    int b = firstBlock;
    for (; b + 1 < endBlock; b += 2) {
      const int i0 = b * GravityBlock;
      const int i1 = i0 + GravityBlock;
      const int iEnd = i1 + GravityBlock < c.Count ? i1 + GravityBlock : c.Count;
      const Pulled<V> p0 = LoadBlock<V>(c, i0);
      const Pulled<V> p1 = LoadBlock<V>(c, i1);
      Sums<V> s0, s1;
      TwoBlockSums<V, Wrap, LineUp>(c, p0, p1, i0, iEnd, s0, s1);
      if (!AllFinite<V>(s0)) s0 = BlockSums<V, Wrap, LineUp, true>(c, p0, i0, i1);
      if (!AllFinite<V>(s1)) s1 = BlockSums<V, Wrap, LineUp, true>(c, p1, i1, iEnd);
      StoreResults<V>(c, i0, s0);
      StoreResults<V>(c, i1, s1);
    }
    if (b < endBlock) OneBlock<V, Wrap, LineUp>(c, b);
  } else {
    for (int b = firstBlock; b < endBlock; ++b) OneBlock<V, Wrap, LineUp>(c, b);
  }
}

template <class V>
VORNEL_GRAVITY_TARGET inline Sums<V> LoadSums(const GravityColumns& c, int b0) {
  const GravitySums& g = c.Sums[b0 / GravityBlock];
  return Sums<V>{V::Load(g.X), V::Load(g.Y)};
}

template <class V>
VORNEL_GRAVITY_TARGET inline void StoreSums(const GravityColumns& c, int b0, const Sums<V>& s) {
  GravitySums& g = c.Sums[b0 / GravityBlock];
  V::Store(g.X, s.AX);
  V::Store(g.Y, s.AY);
}

// The distances of one tile, row t holding one particle of the side that was broadcast: d2
// (the square of the single d) and, with the wrap, the sum of squares that d is the root of.
template <class V>
struct alignas(V::VectorBytes) TileValues {
  double D2[GravityBlock][GravityBlock];
  double Sum[GravityBlock][GravityBlock];
};

// The ratio of one pair side as the block kernel forms it: Mass(j) / Mass(i) over the lanes,
// negated for differing phases or, with LineUp, in every lane when negate, and times 4 with
// the wrap; as doubles. (Where every quotient is a normal single, Mass(j) times the double
// nearest to 1 / Mass(i), rounded to double and then to single, gives the same bits: a quotient
// of two 24-bit mantissas lies more than 2^-50 of itself from every midpoint between singles.
// But with its conversion to single that product was no faster than the division on either
// width.)
template <class V, bool Wrap, bool LineUp>
VORNEL_GRAVITY_TARGET inline Doubles<V> SideRatio(float massJ, const Pulled<V>& pulled,
                                                  float phaseJ, bool negate) {
  const Singles<V> signBit = V::SBroadcast(-0.0f);
  Singles<V> ratio = V::SDiv(V::SBroadcast(massJ), pulled.Mass);
  if constexpr (LineUp) {
    if (negate) ratio = V::SXor(ratio, signBit);
  } else {
    const Singles<V> differ = V::SUnequalOrdered(pulled.Phase, V::SBroadcast(phaseJ));
    ratio = V::SXor(ratio, V::SAnd(differ, signBit));
  }
  if constexpr (Wrap) ratio = V::SMul(ratio, V::SBroadcast(4.0f));
  return V::Widen(ratio);
}

// Step t of the first side of tile (a, b), a < b: row block p (its sums sp) against particle
// j = b0 + t of the column block, which has n real particles: the step of the block kernel,
// unguarded, keeping d2 and the sum of squares for the other side. Past the population's end
// the column block holds padding: its distances are formed (the other side reads them) but it
// pulls nobody.
template <class V, bool Wrap, bool LineUp>
VORNEL_GRAVITY_TARGET inline void RowStep(const GravityColumns& c, int t, const Pulled<V>& p,
                                          Sums<V>& sp, int b0, int n, TileValues<V>& rowSide) {
  const int j = b0 + t;
  Doubles<V> dxd = V::Widen(V::SSub(V::SBroadcast(c.X[j]), p.X));
  Doubles<V> dyd = V::Widen(V::SSub(V::SBroadcast(c.Y[j]), p.Y));
  if constexpr (Wrap) WrapOffsets<V>(c, j, p, dxd, dyd);
  const Doubles<V> sum = dxd * dxd + dyd * dyd;
  const Doubles<V> d = V::RoundToSingle(V::Sqrt(sum));
  const Doubles<V> d2 = d * d;
  V::Store(rowSide.D2[t], d2);
  if constexpr (Wrap) V::Store(rowSide.Sum[t], sum);
  if (t >= n) return;
  // The rows' terms come from j > i: Sgn(i - j) = -1 under LineUp.
  const Doubles<V> q = SideRatio<V, Wrap, LineUp>(c.Mass[j], p, c.Phase[j], true) / d2;
  sp.AX = V::RoundToSingle(sp.AX + dxd * q);
  sp.AY = V::RoundToSingle(sp.AY + dyd * q);
}

// Step t of the second side: the column block q (its sums sq) pulled by particle i = a0 + t of
// the row block, with the first side's distances transposed. Without the wrap the offsets are
// the first side's negated exactly, so d2 is the same; with it the three-term sums may differ
// in their last bit, and where the sums of squares differ the root is taken again. The
// columns' terms come from i < j: Sgn(j - i) = +1.
template <class V, bool Wrap, bool LineUp>
VORNEL_GRAVITY_TARGET inline void ColumnStep(const GravityColumns& c, int t, int a0,
                                             const Pulled<V>& q, Sums<V>& sq,
                                             const TileValues<V>& columnSide, unsigned countMask,
                                             std::int64_t& secondRoots) {
  const int i = a0 + t;
  Doubles<V> dxd = V::Widen(V::SSub(V::SBroadcast(c.X[i]), q.X));
  Doubles<V> dyd = V::Widen(V::SSub(V::SBroadcast(c.Y[i]), q.Y));
  Doubles<V> d2 = V::Load(columnSide.D2[t]);
  if constexpr (Wrap) {
    WrapOffsets<V>(c, i, q, dxd, dyd);
    const Doubles<V> sum = dxd * dxd + dyd * dyd;
    // Unordered, so a NaN is taken again too; its root is NaN either way.
    const Mask<V> differ = V::Unequal(sum, V::Load(columnSide.Sum[t]));
    const unsigned lanes = V::Bits(differ);
    if (lanes != 0) {
      const Doubles<V> d = V::RoundToSingle(V::Sqrt(sum));
      d2 = V::Blend(d2, d * d, differ);
      secondRoots += __builtin_popcount(lanes & countMask);
    }
  }
  const Doubles<V> qv = SideRatio<V, Wrap, LineUp>(c.Mass[i], q, c.Phase[i], false) / d2;
  sq.AX = V::RoundToSingle(sq.AX + dxd * qv);
  sq.AY = V::RoundToSingle(sq.AY + dyd * qv);
}

// Column block b against the row blocks [firstRow, rowEnd) above it. The row blocks' sums are
// independent of each other, the column block's are one chain through them all: so the first
// side of each tile runs together with the second side of the tile before, step by step, which
// gives the processor two sets of independent sums to overlap instead of one.
template <class V, bool Wrap, bool LineUp>
VORNEL_GRAVITY_TARGET inline void ColumnOfTiles(const GravityColumns& c, int firstRow, int rowEnd,
                                                int b0, int n, const Pulled<V>& q, Sums<V>& sq,
                                                GravityRootCount& count) {
  TileValues<V> rowSide, columnSide;
  const unsigned countMask = (1u << n) - 1;
  int previous = -1;  // the row block whose second side is due
  for (int a = firstRow; a < rowEnd; ++a) {
    const int a0 = a * GravityBlock;
    const Pulled<V> p = LoadBlock<V>(c, a0);
    Sums<V> sp = LoadSums<V>(c, a0);
    if (previous >= 0) {
      for (int t = 0; t < GravityBlock; ++t) {
        RowStep<V, Wrap, LineUp>(c, t, p, sp, b0, n, rowSide);
        ColumnStep<V, Wrap, LineUp>(c, t, previous * GravityBlock, q, sq, columnSide, countMask,
                                    count.SecondRoots);
      }
    } else {
      for (int t = 0; t < GravityBlock; ++t) RowStep<V, Wrap, LineUp>(c, t, p, sp, b0, n, rowSide);
    }
    StoreSums<V>(c, a0, sp);
    V::Transpose(rowSide.D2, columnSide.D2);
    if constexpr (Wrap) V::Transpose(rowSide.Sum, columnSide.Sum);
    previous = a;
  }
  if (previous >= 0) {
    for (int t = 0; t < GravityBlock; ++t) {
      ColumnStep<V, Wrap, LineUp>(c, t, previous * GravityBlock, q, sq, columnSide, countMask,
                                  count.SecondRoots);
    }
  }
  const int rows = rowEnd > firstRow ? rowEnd - firstRow : 0;
  count.Pairs += static_cast<std::int64_t>(rows) * GravityBlock * n;
}

template <class V, bool Wrap, bool LineUp>
VORNEL_GRAVITY_TARGET GravityRootCount Pairs(const GravityColumns& c, int firstRow, int endRow,
                                             int firstCol, int endCol) {
  GravityRootCount count;
  const Singles<V> noFlip = V::SZero();
  for (int b = firstCol; b < endCol; ++b) {
    const int b0 = b * GravityBlock;
    const int bEnd = b0 + GravityBlock < c.Count ? b0 + GravityBlock : c.Count;
    // The next column block's sums are still with the band before (or on their way from it):
    // asking for them now hides that transfer behind this column's work.
    if (b + 1 < endCol) __builtin_prefetch(&c.Sums[b + 1], 1);
    const Pulled<V> q = LoadBlock<V>(c, b0);
    Sums<V> sq = LoadSums<V>(c, b0);
    // The tiles above the diagonal, then the diagonal tile when it is in the band: the pairs
    // inside the block, each side on its own as the block kernel takes them.
    const int rowEnd = endRow < b ? endRow : b;
    ColumnOfTiles<V, Wrap, LineUp>(c, firstRow, rowEnd, b0, bEnd - b0, q, sq, count);
    if (firstRow <= b && b < endRow) {
      for (int j = b0; j < bEnd; ++j) Step<V, Wrap, LineUp, true, true>(c, j, q, noFlip, sq);
    }
    StoreSums<V>(c, b0, sq);
  }
  return count;
}

}  // namespace
}  // namespace sim::detail
