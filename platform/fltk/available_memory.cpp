#include "platform/fltk/available_memory.h"

#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <fstream>
#include <limits>
#include <sstream>

namespace platform::fltk {
namespace {

std::optional<std::string> ReadText(const std::string& path) {
  std::ifstream in(path);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The first whole number of the text after blanks, as the kernel writes its counters.
std::optional<std::uint64_t> NumberAt(std::string_view text) {
  const auto start = text.find_first_not_of(" \t");
  if (start == std::string_view::npos) return std::nullopt;
  std::uint64_t value = 0;
  const auto [end, ec] = std::from_chars(text.data() + start, text.data() + text.size(), value);
  if (ec != std::errc()) return std::nullopt;
  return value;
}

bool HasController(std::string_view list, std::string_view name) {
  while (!list.empty()) {
    const auto comma = list.find(',');
    if (list.substr(0, comma) == name) return true;
    if (comma == std::string_view::npos) break;
    list.remove_prefix(comma + 1);
  }
  return false;
}

}  // namespace

std::optional<std::uint64_t> MemAvailableOf(std::string_view meminfo) {
  constexpr std::string_view key = "MemAvailable:";
  for (std::size_t at = 0; at < meminfo.size();) {
    const auto end = std::min(meminfo.find('\n', at), meminfo.size());
    const std::string_view line = meminfo.substr(at, end - at);
    if (line.substr(0, key.size()) == key) {
      const auto kibibytes = NumberAt(line.substr(key.size()));
      // The kernel counts it in kB (1024 bytes); far from the 64-bit range.
      if (kibibytes) return *kibibytes * 1024;
      return std::nullopt;
    }
    at = end + 1;
  }
  return std::nullopt;
}

std::vector<CgroupFiles> MemoryCgroupsOf(std::string_view procSelfCgroup, const std::string& cgroupRoot) {
  std::optional<std::string> v1, v2;
  for (std::size_t at = 0; at < procSelfCgroup.size();) {
    const auto end = std::min(procSelfCgroup.find('\n', at), procSelfCgroup.size());
    const std::string_view line = procSelfCgroup.substr(at, end - at);
    at = end + 1;
    // hierarchy-ID:controller-list:path
    const auto first = line.find(':');
    const auto second = first == std::string_view::npos ? first : line.find(':', first + 1);
    if (second == std::string_view::npos) continue;
    const std::string_view controllers = line.substr(first + 1, second - first - 1);
    const std::string_view path = line.substr(second + 1);
    if (HasController(controllers, "memory")) v1 = cgroupRoot + "/memory" + std::string(path);
    else if (line.substr(0, first) == "0" && controllers.empty()) v2 = cgroupRoot + std::string(path);
  }
  // On a hybrid system the v1 memory hierarchy is the one that limits.
  const bool isV1 = v1.has_value();
  const std::optional<std::string>& leaf = isV1 ? v1 : v2;
  std::vector<CgroupFiles> chain;
  if (!leaf) return chain;
  const std::string top = isV1 ? cgroupRoot + "/memory" : cgroupRoot;
  std::string folder = *leaf;
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  for (;;) {
    // The root too: inside a cgroup namespace (Docker's and Podman's default on a v2 host) the
    // root shown is the container's own cgroup and holds its limit. The host's real v2 root
    // has no memory.max, so there the files are simply not found.
    if (isV1) {
      chain.push_back({folder + "/memory.limit_in_bytes", folder + "/memory.usage_in_bytes", folder + "/memory.stat"});
    } else {
      chain.push_back({folder + "/memory.max", folder + "/memory.current", folder + "/memory.stat"});
    }
    if (folder.size() <= top.size()) break;
    const auto slash = folder.find_last_of('/');
    if (slash == std::string::npos || slash < top.size()) break;
    folder.erase(slash);
  }
  return chain;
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
    const auto bytes = NumberAt(line.substr(blank));
    if (!bytes) continue;
    hierarchy = hierarchy || isTotal;
    (isTotal ? total : plain) += *bytes;
  }
  return hierarchy ? total : plain;
}

std::optional<std::uint64_t> CgroupHeadroom(std::string_view limit, std::string_view usage,
                                            std::uint64_t reclaimable) {
  const auto l = NumberAt(limit);  // "max" is not a number: no limit
  const auto u = NumberAt(usage);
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
