#include "sim/gravity.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <cmath>
#include <cstddef>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

#include "sim/gravity_kernel.h"
#include "sim/numeric.h"
#include "sim/thread_pool.h"

namespace sim {
namespace {

// One guarded accumulation step: acc + offset * (ratio / d^2) in double, skipped (acc kept)
// when the divisor is zero or the result does not fit in a single. The guard also absorbs an
// infinite or undefined ratio or offset, so no stored acceleration is ever NaN or infinite.
float Accumulate(float acc, float offset, float ratio, float d) {
  const double d2 = static_cast<double>(d) * d;
  if (d2 == 0) return acc;
  const double next = acc + offset * (ratio / d2);
  if (!FitsSingle(next)) return acc;
  return Sng(next);
}

// Below this many particles a frame's gravity takes about 0.3 ms on one thread or less, and
// waking the workers, up to a few tenths of a millisecond on a busy machine, saves little or
// nothing.
constexpr int DefaultParallelMinimum = 384;

// The state of the fast path between frames: settings, the worker pool and the columns, which
// are kept so that a frame allocates nothing once the population's size has been seen.
struct GravityEngine {
  int requestedThreads = 0;  // 0: the hardware's concurrency
  GravityPath path = GravityPath::Auto;
  int parallelMinimum = DefaultParallelMinimum;
  std::unique_ptr<ThreadPool> pool;
  int poolRequested = 0;  // the threads asked of the pool, which may have started fewer
  ThreadStarter starter;  // empty: StartThread
  std::optional<GravityThreadShortfall> shortfall;
  std::vector<float> x, y, mass, phase, ax, ay;
  std::vector<double> xPlus, xMinus, yPlus, yMinus;
};

GravityEngine& Engine() {
  static GravityEngine engine;
  return engine;
}

int HardwareThreads() {
  const unsigned n = std::thread::hardware_concurrency();
  return n == 0 ? 1 : static_cast<int>(std::min(n, 1024u));
}

bool Avx2Present() {
  static const bool usable = detail::Avx2Usable();
  return usable;
}

GravityPath Resolve(GravityPath requested) {
  if (requested == GravityPath::Portable || !Avx2Present()) return GravityPath::Portable;
  return GravityPath::Avx2;
}

// Copies the live population into columns, padded to whole blocks with particles of mass 1 at
// the origin: nobody reads what the padding lanes compute. It is not always finite (a live
// particle at the origin is at distance 0 from them), and then only costs the last block its
// guarded second pass.
void FillColumns(GravityEngine& e, const World& w, int count, std::int32_t viewWidth,
                 std::int32_t viewHeight) {
  const int blocks = (count + detail::GravityBlock - 1) / detail::GravityBlock;
  const std::size_t padded = static_cast<std::size_t>(blocks) * detail::GravityBlock;
  for (std::vector<float>* v : {&e.x, &e.y, &e.phase, &e.ax, &e.ay}) v->assign(padded, 0.0f);
  e.mass.assign(padded, 1.0f);
  const bool wrap = w.S.WrapScreen != 0;
  for (std::vector<double>* v : {&e.xPlus, &e.xMinus, &e.yPlus, &e.yMinus}) {
    v->resize(wrap ? static_cast<std::size_t>(count) : 0);
  }
  for (int i = 0; i < count; ++i) {
    const std::size_t k = static_cast<std::size_t>(i);
    const Particle& p = w.Particles[k];
    e.x[k] = p.X;
    e.y[k] = p.Y;
    e.mass[k] = p.Mass;
    e.phase[k] = p.GravityPhase;
    if (wrap) {
      // The same double sums that the scalar step forms for every pair.
      e.xPlus[k] = static_cast<double>(p.X) + viewWidth;
      e.xMinus[k] = static_cast<double>(p.X) - viewWidth;
      e.yPlus[k] = static_cast<double>(p.Y) + viewHeight;
      e.yMinus[k] = static_cast<double>(p.Y) - viewHeight;
    }
  }
}

// The pool for this many threads, made when there is none or it was asked for another count.
// A pool that started fewer threads than asked is kept, not made again every frame.
ThreadPool& PoolOf(GravityEngine& e, int threads) {
  if (!e.pool || e.poolRequested != threads) {
    e.pool.reset();
    e.pool = std::make_unique<ThreadPool>(threads, e.starter ? e.starter : ThreadStarter(StartThread));
    e.poolRequested = threads;
    if (e.pool->Threads() < threads) {
      e.shortfall = GravityThreadShortfall{e.pool->Threads(), threads, e.pool->StartError()};
    }
  }
  return *e.pool;
}

}  // namespace

ThreadPool& FrameWorkers() {
  GravityEngine& e = Engine();
  return PoolOf(e, GravityThreads());
}

void SetGravityThreads(int threads) { Engine().requestedThreads = threads > 0 ? threads : 0; }

int GravityThreads() {
  const GravityEngine& e = Engine();
  return e.requestedThreads > 0 ? e.requestedThreads : HardwareThreads();
}

std::optional<GravityThreadShortfall> TakeGravityThreadShortfall() {
  return std::exchange(Engine().shortfall, std::nullopt);
}

void SetGravityThreadStarter(ThreadStarter start) {
  GravityEngine& e = Engine();
  e.pool.reset();
  e.starter = std::move(start);
}

void SetGravityPath(GravityPath path) { Engine().path = path; }

GravityPath ActiveGravityPath() { return Resolve(Engine().path); }

void SetGravityParallelMinimum(int particles) {
  Engine().parallelMinimum = particles >= 0 ? particles : DefaultParallelMinimum;
}

void ComputeGravity(World& w, std::int32_t ViewWidth, std::int32_t ViewHeight) {
  const int count = w.S.ParticleMax + 1;
  if (count <= 0) return;
  assert(count <= static_cast<int>(w.Particles.size()));
  GravityEngine& e = Engine();
  FillColumns(e, w, count, ViewWidth, ViewHeight);

  detail::GravityColumns c;
  c.Count = count;
  c.Wrap = w.S.WrapScreen != 0;
  c.LineUp = w.S.LineUp != 0;
  c.X = e.x.data();
  c.Y = e.y.data();
  c.Mass = e.mass.data();
  c.Phase = e.phase.data();
  c.XPlus = e.xPlus.data();
  c.XMinus = e.xMinus.data();
  c.YPlus = e.yPlus.data();
  c.YMinus = e.yMinus.data();
  c.AX = e.ax.data();
  c.AY = e.ay.data();
  const detail::GravityKernel kernel = Resolve(e.path) == GravityPath::Avx2
                                           ? detail::GravityBlocksAvx2
                                           : detail::GravityBlocksPortable;

  const int blocks = (count + detail::GravityBlock - 1) / detail::GravityBlock;
  int threads = count < e.parallelMinimum ? 1 : GravityThreads();
  if (threads > 1) threads = PoolOf(e, threads).Threads();
  std::vector<Particle>& ps = w.Particles;
  // Each part claims runs of blocks until none is left and stores its particles' results.
  // Every block is computed alone, so who computes which does not change a bit; claiming
  // rather than a fixed share keeps the parts finishing together when other processes take
  // some of the processors. About sixteen runs per thread balance well at little cost.
  const int run = std::max(1, blocks / (threads * 16));
  std::atomic<int> nextBlock{0};
  auto part = [&](int) {
    for (;;) {
      const int first = nextBlock.fetch_add(run, std::memory_order_relaxed);
      if (first >= blocks) return;
      const int end = std::min(first + run, blocks);
      kernel(c, first, end);
      const int iEnd = std::min(end * detail::GravityBlock, count);
      for (int i = first * detail::GravityBlock; i < iEnd; ++i) {
        Particle& p = ps[static_cast<std::size_t>(i)];
        p.AX = c.AX[i];
        p.AY = c.AY[i];
      }
    }
  };
  if (threads == 1) {
    part(0);
    return;
  }
  e.pool->Run(part);
}

void ComputeGravityReference(World& w, std::int32_t ViewWidth, std::int32_t ViewHeight) {
  const settings::Settings& s = w.S;
  std::vector<Particle>& ps = w.Particles;
  const int last = s.ParticleMax;
  assert(last < static_cast<int>(ps.size()));
  for (int i = 0; i <= last; ++i) {
    const Particle& pi = ps[static_cast<std::size_t>(i)];
    float ax = 0;
    float ay = 0;
    for (int j = 0; j <= last; ++j) {
      if (j == i) continue;
      const Particle& pj = ps[static_cast<std::size_t>(j)];
      float dx = Sng(static_cast<double>(pj.X) - pi.X);
      float dy = Sng(static_cast<double>(pj.Y) - pi.Y);
      if (s.WrapScreen != 0) {
        // The view terms cancel: the offsets become three times the plain ones (up to
        // rounding), not the nearest image.
        dx = Sng(dx + ((static_cast<double>(pj.X) + ViewWidth) - pi.X));
        dx = Sng(dx + ((static_cast<double>(pj.X) - ViewWidth) - pi.X));
        dy = Sng(dy + ((static_cast<double>(pj.Y) + ViewHeight) - pi.Y));
        dy = Sng(dy + ((static_cast<double>(pj.Y) - ViewHeight) - pi.Y));
      }
      // A pulled particle of mass 0 has no defined ratio (x / 0): its steps for this pair
      // fail like any other failed step, so such a particle gets no acceleration at all.
      // A ratio too large for a single (a tiny Mass(i)) is treated the same way.
      const double quotient = static_cast<double>(pj.Mass) / pi.Mass;
      if (!FitsSingle(quotient)) continue;
      float ratio = Sng(quotient);
      const float d = Sng(std::sqrt(static_cast<double>(dx) * dx + static_cast<double>(dy) * dy));
      if (s.LineUp != 0) {
        ratio = Sng(static_cast<double>(ratio) * Sgn(i - j));
      } else if (pi.GravityPhase != pj.GravityPhase) {
        ratio = -ratio;
      }
      if (s.WrapScreen != 0) ratio = Sng(static_cast<double>(ratio) * 4);
      ax = Accumulate(ax, dx, ratio, d);
      ay = Accumulate(ay, dy, ratio, d);
    }
    Particle& out = ps[static_cast<std::size_t>(i)];
    out.AX = ax;
    out.AY = ay;
  }
}

}  // namespace sim
