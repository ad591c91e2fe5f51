#include "sim/gravity.h"

#include <bit>

#include <algorithm>
#include <atomic>
#include <cassert>
#include <cstddef>
#include <utility>
#include <vector>

#include "sim/gravity_bands.h"
#include "sim/gravity_kernel.h"

namespace sim {
namespace {

// Below this many particles waking the workers costs about what they save (the figures behind
// this and the next two choices: docs/performance.md).
constexpr int DefaultParallelMinimum = 384;

// Each column block's sums pass from one band's thread to the next, a cost per band and column
// that a band of this many row blocks repays.
constexpr int DefaultBandBlocks = 4;

// The most threads on which GravityPairs::Auto visits each pair once (and only without
// WrapScreen, where about half of the pairs would need a root of their own anyway). On more
// threads the bands wait for one another, while the ordered kernel's blocks need no order
// among threads; AVX-512's ordered kernel, two blocks at a time, already keeps up on two.
int OneRootMaxThreads(GravityPath path) { return path == GravityPath::Avx512 ? 1 : 2; }

bool Avx2Present() {
  static const bool usable = detail::Avx2Usable();
  return usable;
}

bool Avx512Present() {
  static const bool usable = detail::Avx512Usable();
  return usable;
}

GravityPath Resolve(GravityPath requested) {
  if (requested == GravityPath::Portable) return GravityPath::Portable;
  // NEON and the x86 kernels are never in one build: an AArch64 build's Auto is NEON, and a
  // kernel asked for that the build lacks is the portable one.
  if (detail::NeonUsable() && (requested == GravityPath::Auto || requested == GravityPath::Neon)) {
    return GravityPath::Neon;
  }
  if (requested == GravityPath::Neon || !Avx2Present()) return GravityPath::Portable;
  if (requested == GravityPath::Avx2 || !Avx512Present()) return GravityPath::Avx2;
  return GravityPath::Avx512;
}

}  // namespace

// The ordered pairs' job: each thread claims runs of blocks until none is left. Every block is
// computed alone, so who computes which does not change a bit; claiming rather than a fixed
// share keeps the threads finishing together when other processes take some of the
// processors.
struct OrderedJob {
  detail::GravityColumns c;
  detail::GravityBlockKernel kernel = nullptr;
  int blocks = 0;
  int run = 1;
  std::atomic<int> next{0};
  void operator()(int) {
    for (;;) {
      const int first = next.fetch_add(run, std::memory_order_relaxed);
      if (first >= blocks) return;
      kernel(c, first, std::min(first + run, blocks));
    }
  }
};

// The population in columns, kept from frame to frame, and the jobs that compute on them
// (kept here, as a job started ahead outlives the call that started it).
struct Gravity::Columns {
  explicit Columns(int bandBlocks) : bands(bandBlocks) {}
  std::vector<float> x, y, mass, phase, ax, ay;
  std::vector<double> xPlus, xMinus, yPlus, yMinus;
  std::vector<detail::GravitySums> sums;
  detail::GravityBands bands;
  OrderedJob ordered;
  // What the columns were filled from, beside the particles' own fields.
  int count = 0;
  bool wrap = false;
  bool lineUp = false;
  std::int32_t viewWidth = 0;
  std::int32_t viewHeight = 0;

  // Copies the live population in, padded to whole blocks with particles of mass 1 at the
  // origin: nobody reads what the padding lanes compute. It is not always finite (a live
  // particle at the origin is at distance 0 from them), and then only costs the last block its
  // guarded second pass.
  detail::GravityColumns Fill(const World& w, int count, std::int32_t viewWidth, std::int32_t viewHeight);
};

detail::GravityColumns Gravity::Columns::Fill(const World& w, int count, std::int32_t viewWidth,
                                              std::int32_t viewHeight) {
  const int blocks = (count + detail::GravityBlock - 1) / detail::GravityBlock;
  const std::size_t padded = static_cast<std::size_t>(blocks) * detail::GravityBlock;
  for (std::vector<float>* v : {&x, &y, &phase, &ax, &ay}) v->assign(padded, 0.0f);
  mass.assign(padded, 1.0f);
  sums.assign(static_cast<std::size_t>(blocks), detail::GravitySums{});
  // The bands' counters are made here with the columns, the first time a population of this
  // size is seen, not when a run first visits each pair once: a run whose merging brings it
  // under the parallel minimum turns to that visit in mid-run.
  bands.Reserve(blocks);
  const bool wrap = w.S.WrapScreen != 0;
  // The padding's own wrap terms: the visit of each pair once forms the padding's distances too.
  xPlus.assign(wrap ? padded : 0, static_cast<double>(viewWidth));
  xMinus.assign(wrap ? padded : 0, -static_cast<double>(viewWidth));
  yPlus.assign(wrap ? padded : 0, static_cast<double>(viewHeight));
  yMinus.assign(wrap ? padded : 0, -static_cast<double>(viewHeight));
  for (int i = 0; i < count; ++i) {
    const std::size_t k = static_cast<std::size_t>(i);
    const Particle& p = w.Particles[k];
    x[k] = p.X;
    y[k] = p.Y;
    mass[k] = p.Mass;
    phase[k] = p.GravityPhase;
    if (wrap) {
      // The same double sums that the scalar step forms for every pair.
      xPlus[k] = static_cast<double>(p.X) + viewWidth;
      xMinus[k] = static_cast<double>(p.X) - viewWidth;
      yPlus[k] = static_cast<double>(p.Y) + viewHeight;
      yMinus[k] = static_cast<double>(p.Y) - viewHeight;
    }
  }

  detail::GravityColumns c;
  c.Count = count;
  c.Wrap = wrap;
  c.LineUp = w.S.LineUp != 0;
  c.X = x.data();
  c.Y = y.data();
  c.Mass = mass.data();
  c.Phase = phase.data();
  c.XPlus = xPlus.data();
  c.XMinus = xMinus.data();
  c.YPlus = yPlus.data();
  c.YMinus = yMinus.data();
  c.AX = ax.data();
  c.AY = ay.data();
  c.Sums = sums.data();
  return c;
}

Gravity::Gravity(const GravityOptions& options)
    : path_(Resolve(options.Path)),
      pairs_(options.Pairs),
      parallelMinimum_(options.ParallelMinimum >= 0 ? options.ParallelMinimum : DefaultParallelMinimum),
      columns_(std::make_unique<Columns>(options.BandBlocks > 0 ? options.BandBlocks : DefaultBandBlocks)) {}

// A job started ahead reads the columns of the Gravity that started it, so a move waits for it
// first: the columns it read then hold its results, and the job is the new owner's to take.
// The defaulted moves would free the target's columns under a job still reading them.
Gravity::Gravity(Gravity&& other) noexcept
    : path_(other.path_),
      pairs_(other.pairs_),
      parallelMinimum_(other.parallelMinimum_),
      lastRoots_(other.lastRoots_),
      oneRootPerPair_(other.oneRootPerPair_),
      threadUse_(other.threadUse_) {
  other.FinishAhead();
  columns_ = std::move(other.columns_);
  ahead_ = std::exchange(other.ahead_, nullptr);
}

Gravity& Gravity::operator=(Gravity&& other) noexcept {
  if (this == &other) return *this;
  DropAhead();
  other.FinishAhead();
  path_ = other.path_;
  pairs_ = other.pairs_;
  parallelMinimum_ = other.parallelMinimum_;
  lastRoots_ = other.lastRoots_;
  oneRootPerPair_ = other.oneRootPerPair_;
  threadUse_ = other.threadUse_;
  columns_ = std::move(other.columns_);
  ahead_ = std::exchange(other.ahead_, nullptr);
  return *this;
}

void Gravity::Prepare(const World& w, int threads, std::int32_t viewWidth, std::int32_t viewHeight) {
  const int count = w.S.ParticleMax + 1;
  assert(count <= static_cast<int>(w.Particles.size()));
  Columns& columns = *columns_;
  const detail::GravityColumns c = columns.Fill(w, count, viewWidth, viewHeight);
  columns.count = count;
  columns.wrap = c.Wrap;
  columns.lineUp = c.LineUp;
  columns.viewWidth = viewWidth;
  columns.viewHeight = viewHeight;

  detail::GravityBlockKernel kernel = detail::GravityBlocksPortable;
  detail::GravityPairKernel pairKernel = detail::GravityPairsPortable;
  if (path_ == GravityPath::Avx2) {
    kernel = detail::GravityBlocksAvx2;
    pairKernel = detail::GravityPairsAvx2;
  } else if (path_ == GravityPath::Avx512) {
    kernel = detail::GravityBlocksAvx512;
    pairKernel = detail::GravityPairsAvx512;
  } else if (path_ == GravityPath::Neon) {
    kernel = detail::GravityBlocksNeon;
    pairKernel = detail::GravityPairsNeon;
  }
  oneRootPerPair_ = pairs_ == GravityPairs::OneRootPerPair ||
                    (pairs_ == GravityPairs::Auto && w.S.WrapScreen == 0 &&
                     threads <= OneRootMaxThreads(path_));
  if (oneRootPerPair_) {
    columns.bands.Prepare(c, pairKernel, kernel);
    return;
  }
  // About sixteen runs per thread balance well at little cost. Runs are of an even number of
  // blocks: the AVX-512 kernel takes two blocks at a time.
  const int blocks = (count + detail::GravityBlock - 1) / detail::GravityBlock;
  OrderedJob& job = columns.ordered;
  job.c = c;
  job.kernel = kernel;
  job.blocks = blocks;
  job.run = std::max(1, blocks / (threads * 16));
  job.run += job.run % 2;
  job.next.store(0, std::memory_order_relaxed);
}

int Gravity::Threads(int count, int available, std::uint64_t perThreadScale) const {
  int threads = count < parallelMinimum_ ? 1 : available;
  if (parallelMinimum_ > 0 && threadUse_ == core::ThreadUse::Paced) {
    // A thread for about twice the pairs of the smallest population worth sharing (1 000
    // particles take four, not every processor).
    const std::uint64_t perThread =
        perThreadScale * 2 * static_cast<std::uint64_t>(parallelMinimum_) * parallelMinimum_;
    threads = core::ThreadsToKeepBusy(threads, static_cast<std::uint64_t>(count) * count, perThread);
  }
  return threads;
}

void Gravity::Store(World& w) {
  const int count = w.S.ParticleMax + 1;
  const Columns& c = *columns_;
  for (int i = 0; i < count; ++i) {
    Particle& p = w.Particles[static_cast<std::size_t>(i)];
    p.AX = c.ax[static_cast<std::size_t>(i)];
    p.AY = c.ay[static_cast<std::size_t>(i)];
  }
  lastRoots_ = oneRootPerPair_ ? columns_->bands.Counted() : GravityRootCount{};
}

void Gravity::Compute(World& w, core::ThreadPool& workers, std::int32_t ViewWidth, std::int32_t ViewHeight) {
  DropAhead();
  const int count = w.S.ParticleMax + 1;
  lastRoots_ = GravityRootCount{};
  if (count <= 0) return;
  const int threads = Threads(count, workers.Threads(), 1);
  Prepare(w, threads, ViewWidth, ViewHeight);
  if (oneRootPerPair_) {
    workers.Run(columns_->bands, threads);
  } else {
    workers.Run(columns_->ordered, threads);
  }
  Store(w);
}

void Gravity::StartAhead(const World& w, core::ThreadPool& workers, std::int32_t ViewWidth,
                         std::int32_t ViewHeight) {
  DropAhead();
  const int count = w.S.ParticleMax + 1;
  // Only a population worth sharing: a small one costs a worker's waking more than it takes.
  // Unpaced frames have no wait to hide the job in: the next frame computes it on every thread.
  if (threadUse_ != core::ThreadUse::Paced || count < parallelMinimum_ || count <= 0 || workers.Threads() < 2) return;
  // The job has the whole paced wait to itself, so it takes four times the pairs a thread
  // takes in Compute: fewer threads cost less processor time, and up to two of them visit
  // each pair once (1 000 particles take one thread, 2 000 four).
  const int threads = Threads(count, workers.Threads() - 1, 4);
  Prepare(w, threads, ViewWidth, ViewHeight);
  if (oneRootPerPair_) {
    workers.Start(columns_->bands, threads);
  } else {
    workers.Start(columns_->ordered, threads);
  }
  ahead_ = &workers;
}

void Gravity::FinishAhead() {
  // The pool's Finish returns at once for a job already waited for.
  if (ahead_ != nullptr) ahead_->Finish();
}

void Gravity::DropAhead() {
  FinishAhead();
  ahead_ = nullptr;
}

bool Gravity::TakeAhead(World& w, std::int32_t ViewWidth, std::int32_t ViewHeight) {
  if (ahead_ == nullptr) return false;
  DropAhead();
  // The accelerations hold for the population they were computed for: the same bits in
  // every field the kernels read, and the same rules and view, give the same bits out. A
  // change meanwhile (a new run, a resized window, a caller's own) computes them again.
  const Columns& c = *columns_;
  const int count = w.S.ParticleMax + 1;
  const bool wrap = w.S.WrapScreen != 0;
  if (count != c.count || wrap != c.wrap || (w.S.LineUp != 0) != c.lineUp ||
      (wrap && (ViewWidth != c.viewWidth || ViewHeight != c.viewHeight))) {
    return false;
  }
  auto same = [](float a, float b) {
    return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b);
  };
  for (int i = 0; i < count; ++i) {
    const std::size_t k = static_cast<std::size_t>(i);
    const Particle& p = w.Particles[k];
    if (!same(p.X, c.x[k]) || !same(p.Y, c.y[k]) || !same(p.Mass, c.mass[k]) ||
        static_cast<float>(p.GravityPhase) != c.phase[k]) {
      return false;
    }
  }
  Store(w);
  return true;
}

Gravity::~Gravity() { DropAhead(); }

}  // namespace sim
