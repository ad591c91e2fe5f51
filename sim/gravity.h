#pragma once
// The pairwise pull (or push) between particles: every particle's AX and AY for this frame.

#include <cstdint>
#include <optional>
#include <string>

#include "sim/particle.h"
#include "core/thread_pool.h"

namespace sim {

/// The fast entry point: vector kernels over blocks of pulled particles, spread over threads
/// for large populations. Gives the bits of ComputeGravityReference at every thread count.
/// Not reentrant: one caller at a time (the frame loop).
void ComputeGravity(World& w, std::int32_t ViewWidth, std::int32_t ViewHeight);

/// The plain scalar reading of the rules: the reference for faster kernels, kept forever.
void ComputeGravityReference(World& w, std::int32_t ViewWidth, std::int32_t ViewHeight);

/// The kernel that ComputeGravity runs.
enum class GravityPath {
  Auto,      ///< the widest of AVX-512, AVX2 and portable that can run here (the default)
  Portable,  ///< plain C++, on any processor
  Avx2,      ///< AVX2 intrinsics; where they cannot run, the portable kernel stands in
  Avx512,    ///< AVX-512 intrinsics; where they cannot run, AVX2 or else portable stands in
};

/// Sets how many threads ComputeGravity may use; 0 or less restores the default, the
/// processors given to SetGravityProcessors.
void SetGravityThreads(int threads);

/// The processors that the process may use, which the default thread count follows (the
/// platform counts them: its affinity, a quota); 0 or less: the machine's, as the standard
/// library counts them.
void SetGravityProcessors(int processors);

/// The number of threads ComputeGravity uses for a population large enough to share.
int GravityThreads();

/// The persistent worker pool that ComputeGravity shares its work on, with GravityThreads()
/// threads asked for; made now when there is none yet (a refusal is handed over as by
/// TakeGravityThreadShortfall). The frame's other parallel stages run on it too, so that the
/// process keeps one set of workers. Valid until the thread count or starter is changed.
core::ThreadPool& FrameWorkers();

/// A worker pool that the system let start fewer threads than ComputeGravity asked for.
struct GravityThreadShortfall {
  int Started = 0;    ///< threads of the pool, the caller included
  int Requested = 0;  ///< what GravityThreads() asked for
  std::string Error;  ///< the system's reason
};

/// The shortfall of the last pool made, handed over once; nothing when every thread started.
/// ComputeGravity goes on with the threads it has, to the same bits.
std::optional<GravityThreadShortfall> TakeGravityThreadShortfall();

/// How ComputeGravity's pool starts its workers (tests refuse some); empty: plain threads.
/// The pool is made again at the next frame that shares.
void SetGravityThreadStarter(core::ThreadStarter start);

/// Chooses the kernel (tests and benchmarks force one; the saver leaves Auto).
void SetGravityPath(GravityPath path);

/// The kernel that ComputeGravity runs now: Portable, Avx2 or Avx512.
GravityPath ActiveGravityPath();

/// How ComputeGravity visits the pairs of particles.
enum class GravityPairs {
  Auto,     ///< each unordered pair once where that pays: by the wrap and the threads (default)
  Ordered,  ///< each ordered pair on its own, with a square root each
  Shared,   ///< each unordered pair once, one square root for both sides, at every size
};

/// Chooses how the pairs are visited (tests and benchmarks force one; the saver leaves Auto).
void SetGravityPairs(GravityPairs pairs);

/// How many row blocks of eight particles one thread takes at a time when the pairs are shared
/// (tests vary it: the bits must not depend on it); 0 or less restores the default.
void SetGravityBandBlocks(int blocks);

/// Of the last frame: the unordered pairs that shared a square root's visit (0 when the frame
/// visited ordered pairs) and, with WrapScreen, those whose two offsets differed in magnitude
/// and so needed a second root.
struct GravityRootCount {
  std::int64_t Pairs = 0;
  std::int64_t SecondRoots = 0;
};
GravityRootCount LastGravityRootCount();

/// Populations smaller than this run on the calling thread alone, where waking the workers
/// would cost more than they save; a negative value restores the default.
void SetGravityParallelMinimum(int particles);

}  // namespace sim
