#pragma once
// How many processors this process may use on Linux: the ones its affinity allows (taskset, a
// container's cpuset), lowered to its cgroup's processor quota (a container's --cpus), which
// the kernel enforces by stopping the process's threads for the rest of each period.

#include <optional>
#include <string>
#include <string_view>

namespace platform::fltk {

/// The processors in this process's affinity set; 0 when the system cannot tell.
int AffinityProcessors();

/// The whole processors, rounded up, that a cgroup v2 cpu.max text ("QUOTA PERIOD" in
/// microseconds) allows; nothing for "max" (no quota) or no numbers.
std::optional<int> CpuMaxProcessors(std::string_view cpuMax);

/// The same from cgroup v1's cpu.cfs_quota_us and cpu.cfs_period_us texts; nothing for the
/// quota "-1" (none).
std::optional<int> CfsQuotaProcessors(std::string_view quota, std::string_view period);

/// The least quota of the processor cgroups of a /proc/self/cgroup text, from their files under
/// cgroupRoot (the process's own and every ancestor's); nothing when none of them sets one.
std::optional<int> CgroupProcessorsOf(std::string_view procSelfCgroup,
                                      const std::string& cgroupRoot = "/sys/fs/cgroup");

/// The processors this process may use: its affinity's, at most its cgroups' quota; 0 when the
/// system tells neither.
int Processors();

}  // namespace platform::fltk
