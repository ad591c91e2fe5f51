#pragma once
// How the soak tells a leak from memory that is merely kept. Whether the allocator keeps a freed
// heap resident or gives it back by itself differs between C libraries and between glibc's
// releases (2.36 kept a huge case's population resident below a cached block, 2.41 gave it back
// at once), so the resident size as the allocator leaves it says nothing. What the process
// still holds does not depend on that: the heap in use, and the resident size once the
// allocator has handed back every free page it keeps.

#include <cstdint>
#include <optional>
#include <string>

#include "tools/soak_run.h"

namespace tools {

/// A field of /proc/self/status ("VmRSS", "VmHWM") in bytes; 0 where there is none.
std::uint64_t StatusBytes(const std::string& field);

/// Bytes in blocks the process holds from malloc (its heaps and its own mappings), whatever the
/// allocator keeps free; nullopt where the C library does not tell (glibc before 2.33, others).
std::optional<std::uint64_t> HeapInUseBytes();

/// The small case run before every settled measurement, always the same: enough particles to
/// start the gravity workers, with trails and collisions, so that what the first cases of a
/// soak set up for good (the workers' stacks and heaps, the code they run) is already there at
/// the first measurement.
SoakCase ReferenceCase();

/// What the process holds after the reference case, whatever high-water mark an earlier large
/// case left.
struct SettledMemory {
  /// Resident bytes once the allocator has handed back every free page it keeps (glibc); also
  /// counts what no heap figure sees: mappings of its own, thread stacks, code pages.
  std::uint64_t Resident = 0;
  /// HeapInUseBytes: also counts leaked blocks whose pages are swapped out or never written.
  std::optional<std::uint64_t> HeapInUse;
};

/// Runs the reference case in the folder on the threads of workers and measures.
SettledMemory Settle(const std::string& folder, core::ThreadPool& workers);

/// How far each settled figure may rise over a soak without counting as growth: buffers kept at
/// the largest population seen, code pages of new paths and pages pinned by live blocks grow
/// it a little without a leak. About five times the rise measured over long soaks
/// (docs/performance.md); LeakSanitizer, under which the unit tests run, catches small leaks.
inline constexpr std::uint64_t SettledGrowthTolerance = 16ull << 20;

/// True when either settled figure at the end of a soak is above the one at its start by more
/// than the tolerance: memory that the process took and never gave back. The heap figure is
/// judged only when both ends have it.
bool MemoryGrows(const SettledMemory& first, const SettledMemory& last);

}  // namespace tools
