#include "tools/soak_memory.h"

// glibc's malloc_trim: the soak is a Linux tool (its figures come from /proc), built against
// glibc by gcc and clang alike.
#include <malloc.h>

#include <charconv>
#include <fstream>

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

std::uint64_t SettledResidentBytes(const std::string& folder, core::ThreadPool& workers) {
  RunSoakCase(ReferenceCase(), folder, workers);
  // Every arena's free pages, the middle of the heap included, not only its top.
  malloc_trim(0);
  return StatusBytes("VmRSS");
}

bool MemoryGrows(std::uint64_t firstSettled, std::uint64_t lastSettled) {
  return lastSettled > firstSettled + SettledGrowthTolerance;
}

}  // namespace tools
