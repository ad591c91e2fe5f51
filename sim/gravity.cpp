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
#include "core/thread_pool.h"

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

// Where GravityPairs::Auto shares one square root between the two sides of a pair: without
// WrapScreen, on at most this many threads, at any size. Measured on a 15-core Zen 5 shared with
// other work, against the ordered block kernel of the same width in turn. AVX2: one thread
// 1.16 x at 100 particles, 1.2 to 1.25 x from 1 000 to 10 000; two threads 1.1 to 1.16 x from
// 1 000 on. AVX-512, whose ordered kernel takes two blocks at a time: one thread 1.07 to 1.11 x
// from 1 000 to 10 000, two threads 0.96 to 1.05 x, so there the ordered kernel, which needs no
// order among threads, keeps two threads. With the wrap about half of the pairs' offsets differ
// in their last bit and need their own root anyway, and the shared visit was slower (AVX2
// 0.84 x, AVX-512 0.72 x). On more threads the bands wait for each other, and on a busy machine
// a band whose thread has lost its processor holds up every band after it: at 4 threads it was
// even, at 8 and 15 several times slower, while the ordered kernel's blocks need no order among
// threads at all.
int SharedMaxThreads(GravityPath path) { return path == GravityPath::Avx512 ? 1 : 2; }

// Row blocks per band of the shared visit: a band is what one thread takes. Each column block's
// sums pass from one band's thread to the next, a cost per band and column that a band of 4
// blocks (4 tiles, 256 pairs per column) repays; 16 measured no better on two threads.
constexpr int DefaultBandBlocks = 4;

// Column blocks a band does between two reports of its progress to the band after it: the
// band after reads the report only when it has caught up, so it seldom pulls the line away.
constexpr int ProgressEvery = 8;

// How far one band of the shared visit has come: column blocks below this are done. On its own
// cache line, as every band's counter is written by one thread and read by another.
struct alignas(64) BandProgress {
  std::atomic<int> done{0};
};

// The state of the fast path between frames: settings, the worker pool and the columns, which
// are kept so that a frame allocates nothing once the population's size has been seen.
struct GravityEngine {
  int requestedThreads = 0;  // 0: the processors
  int processors = 0;        // 0: the hardware's concurrency
  GravityPath path = GravityPath::Auto;
  int parallelMinimum = DefaultParallelMinimum;
  std::unique_ptr<core::ThreadPool> pool;
  int poolRequested = 0;  // the threads asked of the pool, which may have started fewer
  core::ThreadStarter starter;  // empty: core::StartThread
  std::optional<GravityThreadShortfall> shortfall;
  GravityPairs pairs = GravityPairs::Auto;
  int bandBlocks = DefaultBandBlocks;
  std::unique_ptr<BandProgress[]> progress;
  int progressCapacity = 0;
  GravityRootCount lastRoots;
  std::vector<float> x, y, mass, phase, ax, ay;
  std::vector<double> xPlus, xMinus, yPlus, yMinus;
  std::vector<detail::GravitySums> sums;
};

GravityEngine& Engine() {
  static GravityEngine engine;
  return engine;
}

// The default asks for no more threads than this, however many processors are counted.
constexpr int MostThreads = 1024;

int HardwareThreads() {
  const unsigned n = std::thread::hardware_concurrency();
  return n == 0 ? 1 : static_cast<int>(std::min(n, static_cast<unsigned>(MostThreads)));
}

bool Avx2Present() {
  static const bool usable = detail::Avx2Usable();
  return usable;
}

bool Avx512Present() {
  static const bool usable = detail::Avx512Usable();
  return usable;
}

GravityPath Resolve(GravityPath requested) {
  if (requested == GravityPath::Portable || !Avx2Present()) return GravityPath::Portable;
  if (requested == GravityPath::Avx2 || !Avx512Present()) return GravityPath::Avx2;
  return GravityPath::Avx512;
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
  e.sums.assign(static_cast<std::size_t>(blocks), detail::GravitySums{});
  // The shared visit's band counters are made here with the columns, the first time a
  // population of this size is seen, not when a run first takes that visit: a run whose
  // merging brings it under the parallel minimum turns to it in mid-run.
  const int bands = (blocks + e.bandBlocks - 1) / e.bandBlocks;
  if (bands > e.progressCapacity) {
    e.progress.reset(new BandProgress[static_cast<std::size_t>(bands)]);
    e.progressCapacity = bands;
  }
  const bool wrap = w.S.WrapScreen != 0;
  // The padding's own wrap terms: the shared visit forms the padding's distances too.
  e.xPlus.assign(wrap ? padded : 0, static_cast<double>(viewWidth));
  e.xMinus.assign(wrap ? padded : 0, -static_cast<double>(viewWidth));
  e.yPlus.assign(wrap ? padded : 0, static_cast<double>(viewHeight));
  e.yMinus.assign(wrap ? padded : 0, -static_cast<double>(viewHeight));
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
core::ThreadPool& PoolOf(GravityEngine& e, int threads) {
  if (!e.pool || e.poolRequested != threads) {
    e.pool.reset();
    e.pool = std::make_unique<core::ThreadPool>(threads, e.starter ? e.starter : core::ThreadStarter(core::StartThread));
    e.poolRequested = threads;
    if (e.pool->Threads() < threads) {
      e.shortfall = GravityThreadShortfall{e.pool->Threads(), threads, e.pool->StartError()};
    }
  }
  return *e.pool;
}

// Waits until band progress p has passed column block col and returns how far it has come. The
// band it waits for is being done by another thread (bands are taken in order and a thread
// takes the next one only when its own is done), so the wait ends. On a machine shared with
// other work that thread may have lost its processor: after a short spin the waiter yields.
int WaitBeyond(const BandProgress& p, int col) {
  for (int spins = 0;; ++spins) {
    const int done = p.done.load(std::memory_order_acquire);
    if (done > col) return done;
    if (spins >= 256) std::this_thread::yield();
  }
}

// Each unordered pair once (see gravity_kernel.h). The rows are cut into bands that threads
// take in increasing order; a band visits the columns from its own first block to the last,
// and may visit a column only once the band before it has: a column block's sums then get the
// row blocks' terms in increasing order whichever thread does which band, and the result is
// the same bits for every count of threads and every band size.
void ComputeShared(GravityEngine& e, const detail::GravityColumns& c, int blocks, int threads,
                   std::vector<Particle>& ps, detail::GravityPairKernel pairs,
                   detail::GravityKernel block) {
  const int band = e.bandBlocks;
  const int bands = (blocks + band - 1) / band;
  if (bands > e.progressCapacity) {
    e.progress.reset(new BandProgress[static_cast<std::size_t>(bands)]);
    e.progressCapacity = bands;
  }
  for (int k = 0; k < bands; ++k) e.progress[static_cast<std::size_t>(k)].done.store(0, std::memory_order_relaxed);
  std::atomic<int> nextBand{0};
  std::atomic<std::int64_t> pairCount{0}, secondRoots{0};
  auto part = [&](int) {
    GravityRootCount counted;
    for (;;) {
      const int k = nextBand.fetch_add(1, std::memory_order_relaxed);
      if (k >= bands) break;
      const int firstRow = k * band;
      const int endRow = std::min(firstRow + band, blocks);
      int ready = k == 0 ? blocks : 0;  // columns the band before has done
      for (int col = firstRow; col < blocks;) {
        if (ready <= col) ready = WaitBeyond(e.progress[static_cast<std::size_t>(k - 1)], col);
        const int end = std::min({ready, blocks, col + ProgressEvery});
        const GravityRootCount n = pairs(c, firstRow, endRow, col, end);
        counted.Pairs += n.Pairs;
        counted.SecondRoots += n.SecondRoots;
        col = end;
        e.progress[static_cast<std::size_t>(k)].done.store(col, std::memory_order_release);
      }
      // The band's sums are complete. A block with a non-finite sum met a step that the guards
      // skip: the block kernel does it again, guarded where needed.
      for (int b = firstRow; b < endRow; ++b) {
        const int i0 = b * detail::GravityBlock;
        const int iEnd = std::min(i0 + detail::GravityBlock, c.Count);
        const detail::GravitySums& sums = c.Sums[static_cast<std::size_t>(b)];
        bool finite = true;
        for (int lane = 0; lane < iEnd - i0; ++lane) {
          finite = finite && std::isfinite(sums.X[lane]) && std::isfinite(sums.Y[lane]);
        }
        if (!finite) block(c, b, b + 1);
        for (int lane = 0; lane < iEnd - i0; ++lane) {
          Particle& p = ps[static_cast<std::size_t>(i0 + lane)];
          // The sums hold singles' values: the conversion is exact.
          p.AX = finite ? static_cast<float>(sums.X[lane]) : c.AX[i0 + lane];
          p.AY = finite ? static_cast<float>(sums.Y[lane]) : c.AY[i0 + lane];
        }
      }
    }
    pairCount.fetch_add(counted.Pairs, std::memory_order_relaxed);
    secondRoots.fetch_add(counted.SecondRoots, std::memory_order_relaxed);
  };
  if (threads == 1) part(0);
  else e.pool->Run(part, threads);
  e.lastRoots = GravityRootCount{pairCount.load(), secondRoots.load()};
}

}  // namespace

void SetGravityPairs(GravityPairs pairs) { Engine().pairs = pairs; }

void SetGravityBandBlocks(int blocks) {
  Engine().bandBlocks = blocks > 0 ? blocks : DefaultBandBlocks;
}

GravityRootCount LastGravityRootCount() { return Engine().lastRoots; }

core::ThreadPool& FrameWorkers() {
  GravityEngine& e = Engine();
  return PoolOf(e, GravityThreads());
}

void SetGravityThreads(int threads) { Engine().requestedThreads = threads > 0 ? threads : 0; }

void SetGravityProcessors(int processors) { Engine().processors = processors > 0 ? processors : 0; }

int GravityThreads() {
  const GravityEngine& e = Engine();
  if (e.requestedThreads > 0) return e.requestedThreads;
  return e.processors > 0 ? std::min(e.processors, MostThreads) : HardwareThreads();
}

std::optional<GravityThreadShortfall> TakeGravityThreadShortfall() {
  return std::exchange(Engine().shortfall, std::nullopt);
}

void SetGravityThreadStarter(core::ThreadStarter start) {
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
  GravityEngine& e = Engine();
  e.lastRoots = GravityRootCount{};
  if (count <= 0) return;
  assert(count <= static_cast<int>(w.Particles.size()));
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
  c.Sums = e.sums.data();
  const GravityPath path = Resolve(e.path);
  detail::GravityKernel kernel = detail::GravityBlocksPortable;
  detail::GravityPairKernel pairKernel = detail::GravityPairsPortable;
  if (path == GravityPath::Avx2) {
    kernel = detail::GravityBlocksAvx2;
    pairKernel = detail::GravityPairsAvx2;
  } else if (path == GravityPath::Avx512) {
    kernel = detail::GravityBlocksAvx512;
    pairKernel = detail::GravityPairsAvx512;
  }

  const int blocks = (count + detail::GravityBlock - 1) / detail::GravityBlock;
  int threads = count < e.parallelMinimum ? 1 : GravityThreads();
  if (threads > 1) threads = PoolOf(e, threads).Threads();
  if (threads > 1 && e.parallelMinimum > 0) {
    // Only as many threads as the pairs keep busy, each about twice the pairs of the smallest
    // population worth sharing: a worker woken for less spends more processor time waking and
    // watching than it saves (1 000 particles take four, not every processor).
    const std::int64_t perThread = 2 * static_cast<std::int64_t>(e.parallelMinimum) * e.parallelMinimum;
    const std::int64_t pairs = static_cast<std::int64_t>(count) * count;
    threads = static_cast<int>(std::min<std::int64_t>(threads, (pairs + perThread - 1) / perThread));
  }
  std::vector<Particle>& ps = w.Particles;
  const bool shared = e.pairs == GravityPairs::Shared ||
                      (e.pairs == GravityPairs::Auto && w.S.WrapScreen == 0 &&
                       threads <= SharedMaxThreads(path));
  if (shared) {
    ComputeShared(e, c, blocks, threads, ps, pairKernel, kernel);
    return;
  }
  // Each part claims runs of blocks until none is left and stores its particles' results.
  // Every block is computed alone, so who computes which does not change a bit; claiming
  // rather than a fixed share keeps the parts finishing together when other processes take
  // some of the processors. About sixteen runs per thread balance well at little cost.
  // Runs are of an even number of blocks: the AVX-512 kernel takes two blocks at a time.
  int run = std::max(1, blocks / (threads * 16));
  run += run % 2;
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
  e.pool->Run(part, threads);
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
