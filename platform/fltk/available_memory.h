#pragma once
// How much memory this process can still be given on Linux: the kernel's estimate of what can
// be allocated without swapping, lowered to what the process's memory cgroup still allows
// (a container's limit, which an out-of-memory kill enforces whatever the machine has). The
// cgroup's usage counts its page cache, which the kernel reclaims before it kills anyone, so
// the cache's file pages count as available.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::fltk {

/// The MemAvailable line of a /proc/meminfo text, in bytes.
std::optional<std::uint64_t> MemAvailableOf(std::string_view meminfo);

/// The memory controller's files of one cgroup.
struct CgroupFiles {
  std::string Limit;  ///< memory.max (v2) or memory.limit_in_bytes (v1)
  std::string Usage;  ///< memory.current (v2) or memory.usage_in_bytes (v1)
  std::string Stat;   ///< memory.stat, whose file pages the kernel can reclaim
  friend bool operator==(const CgroupFiles&, const CgroupFiles&) = default;
};

/// The memory cgroups that bound this process, from a /proc/self/cgroup text: its own and each
/// ancestor up to cgroupRoot (a limit set on a parent binds its children too), in the cgroup v1
/// "memory" hierarchy when there is one, else in the v2 unified hierarchy.
std::vector<CgroupFiles> MemoryCgroupsOf(std::string_view procSelfCgroup,
                                         const std::string& cgroupRoot = "/sys/fs/cgroup");

/// The page cache's file pages of a memory.stat text, in bytes: inactive_file + active_file
/// (v1: total_inactive_file + total_active_file, which count the children too); 0 for a
/// text without them.
std::uint64_t ReclaimableFileBytes(std::string_view memoryStat);

/// Limit minus the usage that cannot be reclaimed (usage less the reclaimable bytes), from the
/// files' texts; nothing for "max" (no limit) or no number.
std::optional<std::uint64_t> CgroupHeadroom(std::string_view limit, std::string_view usage,
                                            std::uint64_t reclaimable = 0);

/// The least headroom of the memory cgroups of a /proc/self/cgroup text, read from their files
/// under cgroupRoot; nothing when none of them sets a limit that can be read.
std::optional<std::uint64_t> CgroupHeadroomOf(std::string_view procSelfCgroup,
                                              const std::string& cgroupRoot = "/sys/fs/cgroup");

/// What the machine can give this process now, in bytes; the largest value when it cannot tell.
std::uint64_t AvailableMemory();

}  // namespace platform::fltk
