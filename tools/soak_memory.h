#pragma once
// How the soak tells a leak from memory that is merely kept: after a huge case glibc keeps much
// of the freed heap resident, so the resident size jumps with no leak. A leak stays resident
// when the allocator is made to give back all it keeps free.

#include <cstdint>
#include <string>

#include "tools/soak_run.h"

namespace tools {

/// A field of /proc/self/status ("VmRSS", "VmHWM") in bytes; 0 where there is none.
std::uint64_t StatusBytes(const std::string& field);

/// The small case run before every settled measurement, always the same: enough particles to
/// start the gravity workers, with trails and collisions, so that what the first cases of a
/// soak set up for good (the workers' stacks and heaps, the code they run) is already there at
/// the first measurement.
SoakCase ReferenceCase();

/// The resident size after the reference case has run in the folder on the threads of workers,
/// once the allocator has handed back to the system every free page it keeps: what the process
/// really holds, whatever high-water mark an earlier large case left.
std::uint64_t SettledResidentBytes(const std::string& folder, core::ThreadPool& workers);

/// How far the settled size may rise over a soak without counting as growth: buffers kept at
/// the largest population seen, code pages of new paths and pages pinned by live blocks grow
/// it a little without a leak. About five times the rise measured over long soaks
/// (docs/performance.md); LeakSanitizer, under which the unit tests run, catches small leaks.
inline constexpr std::uint64_t SettledGrowthTolerance = 16ull << 20;

/// True when the settled size at the end of a soak is above the one at its start by more than
/// the tolerance: memory that the process took and never gave back.
bool MemoryGrows(std::uint64_t firstSettled, std::uint64_t lastSettled);

}  // namespace tools
