#include "platform/fltk/processors.h"

#include <sched.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <limits>

#include "platform/fltk/cgroup.h"

namespace platform::fltk {
namespace {

std::optional<int> QuotaProcessors(std::optional<std::uint64_t> quota, std::optional<std::uint64_t> period) {
  if (!quota || !period || *period == 0) return std::nullopt;
  // Rounded up: a quota of 1.5 processors keeps two threads busy for three quarters of the time,
  // which still finishes a frame sooner than one thread alone.
  const std::uint64_t whole = *quota / *period + (*quota % *period != 0 ? 1 : 0);
  return static_cast<int>(std::clamp<std::uint64_t>(whole, 1, std::numeric_limits<int>::max()));
}

}  // namespace

int AffinityProcessors() {
  // cpu_set_t holds 1024 processors; a kernel built for more refuses so small a set with
  // EINVAL, and then a larger one is asked for.
  for (int size = CPU_SETSIZE; size <= (1 << 22); size *= 2) {
    cpu_set_t* set = CPU_ALLOC(size);
    if (set == nullptr) return 0;
    const std::size_t bytes = CPU_ALLOC_SIZE(size);
    const int rc = sched_getaffinity(0, bytes, set);
    const int error = errno;
    const int count = rc == 0 ? CPU_COUNT_S(bytes, set) : 0;
    CPU_FREE(set);
    if (rc == 0) return count;
    if (error != EINVAL) return 0;
  }
  return 0;
}

std::optional<int> CpuMaxProcessors(std::string_view cpuMax) {
  const auto blank = cpuMax.find_first_of(" \t");
  if (blank == std::string_view::npos) return std::nullopt;
  return QuotaProcessors(LeadingNumber(cpuMax.substr(0, blank)), LeadingNumber(cpuMax.substr(blank)));
}

std::optional<int> CfsQuotaProcessors(std::string_view quota, std::string_view period) {
  return QuotaProcessors(LeadingNumber(quota), LeadingNumber(period));
}

std::optional<int> CgroupProcessorsOf(std::string_view procSelfCgroup, const std::string& cgroupRoot) {
  const CgroupChain chain = CgroupChainOf(procSelfCgroup, "cpu", cgroupRoot);
  std::optional<int> least;
  for (const std::string& folder : chain.Folders) {
    std::optional<int> quota;
    if (chain.V1) {
      const auto q = ReadText(folder + "/cpu.cfs_quota_us");
      const auto p = ReadText(folder + "/cpu.cfs_period_us");
      if (q && p) quota = CfsQuotaProcessors(*q, *p);
    } else if (const auto max = ReadText(folder + "/cpu.max")) {
      quota = CpuMaxProcessors(*max);
    }
    if (quota) least = std::min(least.value_or(*quota), *quota);
  }
  return least;
}

int Processors() {
  int processors = AffinityProcessors();
  if (const auto own = ReadText("/proc/self/cgroup")) {
    if (const auto quota = CgroupProcessorsOf(*own)) processors = processors > 0 ? std::min(processors, *quota) : *quota;
  }
  return processors;
}

}  // namespace platform::fltk
