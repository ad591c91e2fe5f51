#include "platform/fltk/huge_pages.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

// Linux 6.1 and later; an older kernel refuses the call, and nothing changes.
#ifndef MADV_COLLAPSE
#define MADV_COLLAPSE 25
#endif

namespace platform::fltk {
namespace {

constexpr std::uintptr_t HugePage = std::uintptr_t{2} << 20;

}  // namespace

void AdviseHugePages(const void* data, std::size_t bytes) {
  const auto begin = reinterpret_cast<std::uintptr_t>(data);
  const std::uintptr_t first = (begin + HugePage - 1) / HugePage * HugePage;
  const std::uintptr_t end = (begin + bytes) / HugePage * HugePage;
  if (data == nullptr || end <= first) return;
  void* const at = reinterpret_cast<void*>(first);
  const std::size_t length = end - first;
  // The advice makes later faults and the background collapsing use huge pages; the collapse
  // moves the pages already written (the canvas has been cleared) into huge ones at once.
  // Failures are ignored: the memory stays as it was, in small pages.
  (void)madvise(at, length, MADV_HUGEPAGE);
  (void)madvise(at, length, MADV_COLLAPSE);
}

void ResizeCanvas(render::Canvas& canvas, int width, int height) {
  canvas.Resize(width, height);
  AdviseHugePages(canvas.Pixels().data(), canvas.Pixels().size() * sizeof(render::Colour));
}

long HugePageKilobytes(const void* data, std::size_t bytes) {
  std::ifstream smaps("/proc/self/smaps");
  if (!smaps) return -1;
  const auto begin = reinterpret_cast<std::uintptr_t>(data);
  const std::uintptr_t end = begin + bytes;
  std::string line;
  bool inside = false;
  long kilobytes = 0;
  while (std::getline(smaps, line)) {
    unsigned long low = 0, high = 0;
    char after = 0;
    // A mapping's first line: "low-high perms ..."; its fields follow, "Name:   value kB".
    if (std::sscanf(line.c_str(), "%lx-%lx%c", &low, &high, &after) == 3 && after == ' ') {
      inside = low < end && high > begin;
      continue;
    }
    if (inside && line.rfind("AnonHugePages:", 0) == 0) kilobytes += std::atol(line.c_str() + 14);
  }
  return kilobytes;
}

}  // namespace platform::fltk
