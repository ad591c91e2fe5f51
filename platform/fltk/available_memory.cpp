#include "platform/fltk/available_memory.h"

#include <unistd.h>

#include <algorithm>
#include <limits>

#include "platform/fltk/cgroup.h"

namespace platform::fltk {

std::optional<std::uint64_t> MemAvailableOf(std::string_view meminfo) {
  constexpr std::string_view key = "MemAvailable:";
  for (std::size_t at = 0; at < meminfo.size();) {
    const auto end = std::min(meminfo.find('\n', at), meminfo.size());
    const std::string_view line = meminfo.substr(at, end - at);
    if (line.substr(0, key.size()) == key) {
      const auto kibibytes = LeadingNumber(line.substr(key.size()));
      // The kernel counts it in kB (1024 bytes); far from the 64-bit range.
      if (kibibytes) return *kibibytes * 1024;
      return std::nullopt;
    }
    at = end + 1;
  }
  return std::nullopt;
}

std::vector<CgroupFiles> MemoryCgroupsOf(std::string_view procSelfCgroup, const std::string& cgroupRoot) {
  const CgroupChain chain = CgroupChainOf(procSelfCgroup, "memory", cgroupRoot);
  std::vector<CgroupFiles> files;
  for (const std::string& folder : chain.Folders) {
    if (chain.V1) {
      files.push_back({folder + "/memory.limit_in_bytes", folder + "/memory.usage_in_bytes", folder + "/memory.stat"});
    } else {
      files.push_back({folder + "/memory.max", folder + "/memory.current", folder + "/memory.stat"});
    }
  }
  return files;
}

std::uint64_t ReclaimableFileBytes(std::string_view memoryStat) {
  // v2 names its counters (children included) plainly. v1 gives the cgroup's alone under the
  // same names and, prefixed "total_", the hierarchy's, which is what its usage counts: where
  // those are given they are the ones taken.
  std::uint64_t plain = 0, total = 0;
  bool hierarchy = false;
  for (std::size_t at = 0; at < memoryStat.size();) {
    const auto end = std::min(memoryStat.find('\n', at), memoryStat.size());
    const std::string_view line = memoryStat.substr(at, end - at);
    at = end + 1;
    const auto blank = line.find(' ');
    if (blank == std::string_view::npos) continue;
    const std::string_view key = line.substr(0, blank);
    const bool isPlain = key == "inactive_file" || key == "active_file";
    const bool isTotal = key == "total_inactive_file" || key == "total_active_file";
    if (!isPlain && !isTotal) continue;
    const auto bytes = LeadingNumber(line.substr(blank));
    if (!bytes) continue;
    hierarchy = hierarchy || isTotal;
    (isTotal ? total : plain) += *bytes;
  }
  return hierarchy ? total : plain;
}

std::optional<std::uint64_t> CgroupHeadroom(std::string_view limit, std::string_view usage,
                                            std::uint64_t reclaimable) {
  const auto l = LeadingNumber(limit);  // "max" is not a number: no limit
  const auto u = LeadingNumber(usage);
  if (!l || !u) return std::nullopt;
  // The statistics are gathered apart from the usage and may run ahead of it.
  const std::uint64_t held = *u - std::min(*u, reclaimable);
  return *l > held ? *l - held : 0;
}

std::optional<std::uint64_t> CgroupHeadroomOf(std::string_view procSelfCgroup, const std::string& cgroupRoot) {
  std::optional<std::uint64_t> least;
  for (const CgroupFiles& files : MemoryCgroupsOf(procSelfCgroup, cgroupRoot)) {
    const auto limit = ReadText(files.Limit);
    const auto usage = ReadText(files.Usage);
    if (!limit || !usage) continue;  // a folder this namespace does not show
    // Without statistics (a kernel or a namespace that hides them) the whole usage is held.
    const auto stat = ReadText(files.Stat);
    const std::uint64_t reclaimable = stat ? ReclaimableFileBytes(*stat) : 0;
    if (const auto headroom = CgroupHeadroom(*limit, *usage, reclaimable)) {
      least = std::min(least.value_or(*headroom), *headroom);
    }
  }
  return least;
}

std::uint64_t AvailableMemory() {
  std::uint64_t available = std::numeric_limits<std::uint64_t>::max();
  const auto meminfo = ReadText("/proc/meminfo");
  if (const auto memAvailable = meminfo ? MemAvailableOf(*meminfo) : std::nullopt) {
    available = *memAvailable;
  } else {
    // Kernels before 3.14 have no MemAvailable; free pages alone undercount (the page cache
    // can be reclaimed), which errs on the side of refusing.
    const long pages = sysconf(_SC_AVPHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    if (pages > 0 && pageSize > 0) {
      available = static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize);
    }
  }
  if (const auto own = ReadText("/proc/self/cgroup")) {
    if (const auto headroom = CgroupHeadroomOf(*own)) available = std::min(available, *headroom);
  }
  return available;
}

}  // namespace platform::fltk
