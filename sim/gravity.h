#pragma once
// The pairwise pull (or push) between particles: every particle's AX and AY for this frame.

#include <cstdint>
#include <memory>

#include "sim/particle.h"
#include "core/thread_pool.h"
#include "core/thread_use.h"

namespace sim {

/// The plain scalar reading of the rules: the reference for faster kernels, kept forever.
void ComputeGravityReference(World& w, std::int32_t ViewWidth, std::int32_t ViewHeight);

/// The kernel that Gravity runs.
enum class GravityPath {
  Auto,      ///< the widest kernel that can run here: AVX-512, AVX2, NEON or portable (the default)
  Portable,  ///< plain C++, on any processor
  Avx2,      ///< AVX2 intrinsics; where they cannot run, the portable kernel stands in
  Avx512,    ///< AVX-512 intrinsics; where they cannot run, AVX2 or else portable stands in
  Neon,      ///< NEON intrinsics (AArch64 builds); elsewhere the portable kernel stands in
};

/// How Gravity visits the pairs of particles.
enum class GravityPairs {
  Auto,            ///< each unordered pair once where that pays: by the wrap and the threads (default)
  Ordered,         ///< each ordered pair on its own, with a square root each
  OneRootPerPair,  ///< each unordered pair once, one square root for both sides, at every size
};

/// How a Gravity computes; the saver keeps every default.
struct GravityOptions {
  GravityPath Path = GravityPath::Auto;
  GravityPairs Pairs = GravityPairs::Auto;
  /// Row blocks of eight particles that one thread takes at a time when each pair is visited
  /// once; the bits do not depend on it. 0 or less: the default.
  int BandBlocks = 0;
  /// Populations smaller than this run on the calling thread alone, where waking the workers
  /// would cost more than they save. Negative: the default.
  int ParallelMinimum = -1;
};

/// Of one frame: the unordered pairs that shared a square root's visit (0 when the frame
/// visited ordered pairs) and, with WrapScreen, those whose two offsets differed in magnitude
/// and so needed a second root.
struct GravityRootCount {
  std::int64_t Pairs = 0;
  std::int64_t SecondRoots = 0;
};

/// The fast gravity: vector kernels over blocks of pulled particles, spread over the threads
/// of a pool for large populations, with the bits of ComputeGravityReference at every thread
/// count. Keeps its columns between frames, so that a frame allocates nothing once a
/// population of its size has been seen. One caller at a time.
class Gravity {
 public:
  explicit Gravity(const GravityOptions& options = {});
  ~Gravity();
  Gravity(Gravity&&) noexcept;
  Gravity& operator=(Gravity&&) noexcept;

  /// ComputeGravity: writes AX and AY of every live particle, on the threads of workers (all
  /// of them for a population that keeps them busy, fewer or only the caller's for less).
  void Compute(World& w, core::ThreadPool& workers, std::int32_t ViewWidth, std::int32_t ViewHeight);

  /// The same accelerations computed ahead, for a frame that waits before it uses them:
  /// StartAhead begins on the workers alone (not for a population too small to share, when
  /// TakeAhead then says false) and returns at once; FinishAhead waits until they are done,
  /// before anything else runs on workers; TakeAhead writes them into w, as Compute would,
  /// when every input they came from is as it was, and otherwise writes nothing and says
  /// false. The pool must stay until FinishAhead, and StartAhead's reading of w is done when it
  /// returns.
  void StartAhead(const World& w, core::ThreadPool& workers, std::int32_t ViewWidth, std::int32_t ViewHeight);
  void FinishAhead();
  bool TakeAhead(World& w, std::int32_t ViewWidth, std::int32_t ViewHeight);

  /// How Compute shares out the workers' threads (paced by default); with Fastest, StartAhead
  /// starts nothing and Compute takes every thread for a population worth sharing. The bits
  /// are the same either way.
  void SetThreadUse(core::ThreadUse use) { threadUse_ = use; }

  /// The kernel that Compute runs: Portable, Avx2, Avx512 or Neon.
  GravityPath ActivePath() const { return path_; }

  /// The pairs and second roots of the last Compute.
  GravityRootCount LastRootCount() const { return lastRoots_; }

 private:
  struct Columns;
  // Fills the columns from w and makes the job ready for `threads` threads.
  void Prepare(const World& w, int threads, std::int32_t viewWidth, std::int32_t viewHeight);
  // The threads, of those available, for count particles at perThreadScale times the pairs
  // a thread takes by default.
  int Threads(int count, int available, std::uint64_t perThreadScale) const;
  // The columns' results into w's particles.
  void Store(World& w);
  void DropAhead();

  GravityPath path_;
  GravityPairs pairs_;
  int parallelMinimum_;
  GravityRootCount lastRoots_;
  std::unique_ptr<Columns> columns_;
  bool oneRootPerPair_ = false;  // the job prepared visits each pair once
  core::ThreadPool* ahead_ = nullptr;  // the pool of a job started ahead and not yet taken
  core::ThreadUse threadUse_ = core::ThreadUse::Paced;
};

}  // namespace sim
