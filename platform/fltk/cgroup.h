#pragma once
// The control groups that bound this process on Linux, as /proc/self/cgroup names them, and the
// kernel's way of writing their files: what the memory and the processor limits both read.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::fltk {

/// A file's whole text; nothing when it cannot be opened (a folder, or a file that the kernel
/// refuses to read, gives an empty text).
std::optional<std::string> ReadText(const std::string& path);

/// The first whole number of the text after blanks, as the kernel writes its counters; nothing
/// for a word ("max") or a negative number (v1's "-1", no limit).
std::optional<std::uint64_t> LeadingNumber(std::string_view text);

/// The folders of the cgroups that bind this process for one controller.
struct CgroupChain {
  bool V1 = false;                   ///< in the controller's own cgroup v1 hierarchy
  std::vector<std::string> Folders;  ///< the process's own cgroup first, its hierarchy's root last
};

/// From a /proc/self/cgroup text: the process's cgroup and each ancestor up to the root (a
/// limit set on a parent binds its children too), in the cgroup v1 hierarchy of the controller
/// (cgroupRoot/controller) when there is one, else in the v2 unified hierarchy (cgroupRoot).
/// Empty when the text names neither.
CgroupChain CgroupChainOf(std::string_view procSelfCgroup, std::string_view controller,
                          const std::string& cgroupRoot = "/sys/fs/cgroup");

}  // namespace platform::fltk
