#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <limits>

#include "platform/fltk/available_memory.h"
#include "tests/platform/fltk/fake_cgroup.h"
#include "tests/settings/temp_folder.h"

namespace {

using platform::fltk::CgroupFiles;

TEST(FltkAvailableMemory, MemAvailableIsReadInKibibytes) {
  const char* meminfo =
      "MemTotal:       24680656 kB\n"
      "MemFree:        20785212 kB\n"
      "MemAvailable:   23906748 kB\n"
      "Buffers:          123456 kB\n";
  EXPECT_EQ(platform::fltk::MemAvailableOf(meminfo), 23906748ull * 1024);
  // An old kernel has no such line; a damaged one has no number.
  EXPECT_EQ(platform::fltk::MemAvailableOf("MemTotal: 100 kB\nMemFree: 50 kB\n"), std::nullopt);
  EXPECT_EQ(platform::fltk::MemAvailableOf("MemAvailable: kB\n"), std::nullopt);
  // Only the line that starts with the key counts.
  EXPECT_EQ(platform::fltk::MemAvailableOf("XMemAvailable: 5 kB\nMemAvailable: 7 kB"), 7ull * 1024);
}

TEST(FltkAvailableMemory, CgroupChainRunsFromTheProcessToTheRoot) {
  struct Case {
    const char* name;
    const char* cgroup;
    std::vector<CgroupFiles> chain;
  } const cases[] = {
      {"v1 memory hierarchy, nested", "4:memory:/a/b\n0::/\n",
       {{"/r/memory/a/b/memory.limit_in_bytes", "/r/memory/a/b/memory.usage_in_bytes", "/r/memory/a/b/memory.stat"},
        {"/r/memory/a/memory.limit_in_bytes", "/r/memory/a/memory.usage_in_bytes", "/r/memory/a/memory.stat"},
        {"/r/memory/memory.limit_in_bytes", "/r/memory/memory.usage_in_bytes", "/r/memory/memory.stat"}}},
      {"v1 controllers shared with others", "3:cpu,memory:/x\n",
       {{"/r/memory/x/memory.limit_in_bytes", "/r/memory/x/memory.usage_in_bytes", "/r/memory/x/memory.stat"},
        {"/r/memory/memory.limit_in_bytes", "/r/memory/memory.usage_in_bytes", "/r/memory/memory.stat"}}},
      {"v2 unified, nested", "0::/user.slice/s.scope\n",
       {{"/r/user.slice/s.scope/memory.max", "/r/user.slice/s.scope/memory.current", "/r/user.slice/s.scope/memory.stat"},
        {"/r/user.slice/memory.max", "/r/user.slice/memory.current", "/r/user.slice/memory.stat"},
        {"/r/memory.max", "/r/memory.current", "/r/memory.stat"}}},
      {"v2 at the root (a cgroup namespace)", "0::/\n", {{"/r/memory.max", "/r/memory.current", "/r/memory.stat"}}},
      {"no memory controller", "2:cpu:/x\n1:name=systemd:/\n", {}},
      {"not a cgroup text", "garbage", {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(platform::fltk::MemoryCgroupsOf(c.cgroup, "/r"), c.chain) << c.name;
  }
}

TEST(FltkAvailableMemory, CgroupHeadroomIsLimitMinusTheUsageThatCannotBeReclaimed) {
  EXPECT_EQ(platform::fltk::CgroupHeadroom("1000000\n", "250000\n"), 750000u);
  EXPECT_EQ(platform::fltk::CgroupHeadroom("100\n", "150\n"), 0u);  // over the limit already
  EXPECT_EQ(platform::fltk::CgroupHeadroom("max\n", "150\n"), std::nullopt);
  EXPECT_EQ(platform::fltk::CgroupHeadroom("", "1"), std::nullopt);
  // A usage that is mostly page cache leaves nearly the whole limit, even at the limit.
  EXPECT_EQ(platform::fltk::CgroupHeadroom("1000\n", "1000\n", 970), 970u);
  EXPECT_EQ(platform::fltk::CgroupHeadroom("100\n", "150\n", 100), 50u);
  // Statistics read after the usage may count more than it did.
  EXPECT_EQ(platform::fltk::CgroupHeadroom("1000\n", "300\n", 400), 1000u);
  EXPECT_EQ(platform::fltk::CgroupHeadroom("max\n", "300\n", 200), std::nullopt);
}

TEST(FltkAvailableMemory, ReclaimableBytesAreTheFilePagesOfTheCgroupAndItsChildren) {
  struct Case {
    const char* name;
    const char* stat;
    std::uint64_t bytes;
  } const cases[] = {
      {"v2", "anon 1000\nfile 9000\nkernel 50\ninactive_anon 400\nactive_anon 600\n"
             "inactive_file 7000\nactive_file 1500\nunevictable 20\n", 8500},
      // v1: the cgroup's own pages, then the hierarchy's ("total_"), which its usage counts.
      {"v1 with a child holding cache", "cache 100\ninactive_file 30\nactive_file 20\n"
                                        "total_cache 9000\ntotal_inactive_file 6000\ntotal_active_file 2500\n", 8500},
      {"v1 whose hierarchy holds none", "inactive_file 0\nactive_file 0\n"
                                        "total_inactive_file 0\ntotal_active_file 0\n", 0},
      // Names that only contain the keys, or lines without a number, count nothing.
      {"look-alikes", "workingset_refault_file 500\nxinactive_file 7\nactive_file\ninactive_file x\n", 0},
      {"one of the two", "inactive_file 42", 42},
      {"empty", "", 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(platform::fltk::ReclaimableFileBytes(c.stat), c.bytes) << c.name;
  }
}

using platform::test_support::CgroupFile;

TEST(FltkAvailableMemory, CgroupHeadroomIsTheLeastAlongThePathRootIncluded) {
  // v1 roots carry the kernel's "no limit", the largest page-aligned signed 64-bit value.
  constexpr const char* v1NoLimit = "9223372036854771712\n";
  struct Case {
    const char* name;
    const char* cgroup;
    std::vector<CgroupFile> files;
    std::optional<std::uint64_t> headroom;
  } const cases[] = {
      // Docker and Podman on a v2 host: a cgroup namespace, whose root is the container's own
      // cgroup and holds its limit.
      {"v2 namespace root, numeric limit", "0::/\n",
       {{"memory.max", "536870912\n"}, {"memory.current", "36870912\n"}}, 500000000},
      {"v2 namespace root, no limit", "0::/\n", {{"memory.max", "max\n"}, {"memory.current", "1000\n"}},
       std::nullopt},
      {"v2 nested under a limited namespace root", "0::/a/b\n",
       {{"memory.max", "1000\n"}, {"memory.current", "100\n"},
        {"a/memory.max", "max\n"}, {"a/memory.current", "90\n"},
        {"a/b/memory.max", "5000\n"}, {"a/b/memory.current", "80\n"}},
       900},
      // The host's real root has no memory files: only the levels below count.
      {"v2 nested on the host", "0::/user.slice/s.scope\n",
       {{"user.slice/memory.max", "max\n"}, {"user.slice/memory.current", "7000\n"},
        {"user.slice/s.scope/memory.max", "2000\n"}, {"user.slice/s.scope/memory.current", "500\n"}},
       1500},
      {"v2 over its limit already", "0::/\n", {{"memory.max", "100\n"}, {"memory.current", "150\n"}}, 0},
      {"v1 namespace root", "4:memory:/\n0::/\n",
       {{"memory/memory.limit_in_bytes", "3000\n"}, {"memory/memory.usage_in_bytes", "1000\n"}}, 2000},
      {"v1 nested", "12:cpu:/x\n4:memory:/docker/x\n0::/\n",
       {{"memory/memory.limit_in_bytes", v1NoLimit}, {"memory/memory.usage_in_bytes", "5000000000\n"},
        {"memory/docker/memory.limit_in_bytes", "8000\n"}, {"memory/docker/memory.usage_in_bytes", "1000\n"},
        {"memory/docker/x/memory.limit_in_bytes", v1NoLimit}, {"memory/docker/x/memory.usage_in_bytes", "900\n"}},
       7000},
      // A level that cannot be read or holds no number sets no limit; the others still do.
      {"garbage limit at the root", "0::/a\n",
       {{"memory.max", "garbage\n"}, {"memory.current", "100\n"},
        {"a/memory.max", "4000\n"}, {"a/memory.current", "1000\n"}},
       3000},
      {"garbage usage at the root", "0::/a\n",
       {{"memory.max", "100\n"}, {"memory.current", "\n"},
        {"a/memory.max", "4000\n"}, {"a/memory.current", "1000\n"}},
       3000},
      {"unreadable limit at the root", "0::/a\n",
       {{"memory.max", nullptr}, {"memory.current", "100\n"},
        {"a/memory.max", "4000\n"}, {"a/memory.current", "1000\n"}},
       3000},
      {"every level unreadable", "0::/a\n", {{"memory.max", nullptr}, {"a/memory.current", nullptr}},
       std::nullopt},
      // A container whose page cache has grown to its limit (97 % of the usage, as seen in a
      // real one): the cache is reclaimed before anything is killed, so nearly all is available.
      {"v2 at its limit, mostly page cache", "0::/\n",
       {{"memory.max", "536870912\n"}, {"memory.current", "536870912\n"},
        {"memory.stat", "anon 16106127\nfile 520764785\ninactive_file 400000000\nactive_file 120764785\n"}},
       520764785},
      // The least of the levels, each with its own cache.
      {"v2 nested, the cache counted at every level", "0::/a\n",
       {{"memory.max", "10000\n"}, {"memory.current", "9500\n"},
        {"memory.stat", "inactive_file 6000\nactive_file 3000\n"},
        {"a/memory.max", "5000\n"}, {"a/memory.current", "4900\n"},
        {"a/memory.stat", "inactive_file 4000\nactive_file 400\n"}},
       4500},
      {"v1 nested, the hierarchy's cache", "4:memory:/docker/x\n",
       {{"memory/docker/memory.limit_in_bytes", "8000\n"}, {"memory/docker/memory.usage_in_bytes", "7900\n"},
        {"memory/docker/memory.stat", "inactive_file 10\nactive_file 0\ntotal_inactive_file 5000\ntotal_active_file 2000\n"},
        {"memory/docker/x/memory.limit_in_bytes", v1NoLimit}, {"memory/docker/x/memory.usage_in_bytes", "7800\n"},
        {"memory/docker/x/memory.stat", "total_inactive_file 5000\ntotal_active_file 2000\n"}},
       7100},
      // Statistics that cannot be read leave the whole usage held, as before.
      {"unreadable statistics", "0::/\n",
       {{"memory.max", "1000\n"}, {"memory.current", "900\n"}, {"memory.stat", nullptr}}, 100},
      {"no memory files at all", "0::/a/b\n", {}, std::nullopt},
  };
  for (const Case& c : cases) {
    settings::test_support::TempFolder root;
    platform::test_support::WriteCgroupFiles(root.Path(), c.files);
    EXPECT_EQ(platform::fltk::CgroupHeadroomOf(c.cgroup, root.Path().string()), c.headroom) << c.name;
  }
}

TEST(FltkAvailableMemory, MachineFigureIsNoMoreThanTheKernelReports) {
  auto kernelFigure = []() -> std::optional<std::uint64_t> {
    std::ifstream in("/proc/meminfo");
    if (!in) return std::nullopt;
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return platform::fltk::MemAvailableOf(text);
  };
  if (!std::ifstream("/proc/meminfo")) GTEST_SKIP() << "no /proc/meminfo here";
  const auto before = kernelFigure();
  ASSERT_TRUE(before.has_value());
  const std::uint64_t reported = platform::fltk::AvailableMemory();
  const auto after = kernelFigure();
  ASSERT_TRUE(after.has_value());
  EXPECT_GT(reported, 0u);
  // Other processes (tests beside this one) come and go between the readings, so the figure
  // is bounded by the larger of the kernel's readings around it; a cgroup can only lower it.
  EXPECT_LE(reported, std::max(*before, *after) + (256ull << 20));
}

}  // namespace
