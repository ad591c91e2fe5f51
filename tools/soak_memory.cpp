#include "tools/soak_memory.h"

#include <charconv>
#include <fstream>

// glibc's malloc_trim and mallinfo2: the soak is a Linux tool (its figures come from /proc);
// with another C library it judges the resident size as its allocator leaves it.
#if defined(__GLIBC__)
#include <malloc.h>
#define VORNEL_SOAK_GLIBC_MALLOC 1
#if __GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 33)
#define VORNEL_SOAK_MALLINFO2 1
#endif
#endif

namespace tools {

std::uint64_t StatusBytes(const std::string& field) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind(field + ":", 0) != 0) continue;
    unsigned long long kib = 0;
    const auto start = line.find_first_of("0123456789");
    if (start == std::string::npos) return 0;
    std::from_chars(line.data() + start, line.data() + line.size(), kib);
    return kib * 1024;
  }
  return 0;
}

std::optional<std::uint64_t> HeapInUseBytes() {
#if defined(VORNEL_SOAK_MALLINFO2)
  // Summed over every arena; blocks in the threads' caches count as held, but those are a
  // few small blocks a thread.
  const struct mallinfo2 m = mallinfo2();
  return static_cast<std::uint64_t>(m.uordblks) + m.hblkhd;
#else
  return std::nullopt;
#endif
}

SoakCase ReferenceCase() {
  SoakCase c;
  c.S.ParticleMax = 399;  // above the population at which gravity starts its workers
  c.S.TailMax = 63;
  c.S.TailTrail = -1;
  c.S.Collisions = -1;
  c.S.CollisionPhases = 2;
  c.S.GravityPhases = 2;
  c.Width = 320;
  c.Height = 240;
  c.Seed = 7;
  c.Frames = 30;
  return c;
}

SettledMemory Settle(const std::string& folder, core::ThreadPool& workers) {
  RunSoakCase(ReferenceCase(), folder, workers);
#if defined(VORNEL_SOAK_GLIBC_MALLOC)
  // Every arena's free pages, the middle of the heap included, not only its top: what glibc
  // would have kept resident is not counted, whichever release decides when to give it back.
  malloc_trim(0);
#endif
  SettledMemory m;
  m.HeapInUse = HeapInUseBytes();
  m.Resident = StatusBytes("VmRSS");
  return m;
}

bool MemoryGrows(const SettledMemory& first, const SettledMemory& last) {
  // Judged on what the process holds, never on what the allocator keeps free: the resident size
  // after the trim sees every kind of leak that is written to, the heap in use also those that
  // are not resident.
  const auto rises = [](std::uint64_t from, std::uint64_t to) { return to > from + SettledGrowthTolerance; };
  if (rises(first.Resident, last.Resident)) return true;
  return first.HeapInUse && last.HeapInUse && rises(*first.HeapInUse, *last.HeapInUse);
}

}  // namespace tools
