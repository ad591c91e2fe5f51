#pragma once
// How the soak tells a leak from memory that is merely kept. After a case that held gigabytes,
// glibc's allocator keeps much of the freed heap resident (a block still in use near the top
// pins it) and gives it back only when a later free happens to release the top: the resident
// size between rounds then jumps and falls with no leak at all. A leak is memory that is still
// in use: it stays resident when the allocator is made to give back all it keeps free.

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

/// How far the settled size may rise over a soak without counting as growth. The process keeps
/// a few buffers at the size of the largest population it has seen (the merge grid, under
/// 1.6 MB at 32768 particles), touches code and library pages as cases reach new
/// paths, and a live block here and there keeps its page of a freed heap resident: over soaks
/// of 200 000 frames (seeds 1 to 5) and of a million, the settled size rose by 2.4 to 3.4 MB,
/// all of it in the first rounds. 16 MiB is five times that, and a quarter of what the resident
/// size between rounds was once allowed; LeakSanitizer, under which the unit tests also run,
/// catches the small leaks.
inline constexpr std::uint64_t SettledGrowthTolerance = 16ull << 20;

/// True when the settled size at the end of a soak is above the one at its start by more than
/// the tolerance: memory that the process took and never gave back.
bool MemoryGrows(std::uint64_t firstSettled, std::uint64_t lastSettled);

}  // namespace tools
