#include <gtest/gtest.h>

#include <sched.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <thread>
#include <vector>

#include "platform/fltk/processors.h"
#include "tests/platform/fltk/fake_cgroup.h"
#include "tests/settings/temp_folder.h"

namespace {

TEST(FltkProcessors, QuotasAreWholeProcessorsRoundedUp) {
  struct Case {
    const char* cpuMax;
    std::optional<int> processors;
  } const cases[] = {
      {"max 100000\n", std::nullopt},  // no quota
      {"200000 100000\n", 2},
      {"150000 100000\n", 2},          // one and a half
      {"50000 100000\n", 1},           // half of one
      {"1000 100000\n", 1},            // the least the kernel takes
      {"100000 100000", 1},
      {"1600000 100000\n", 16},
      {"200000\t100000\n", 2},
      {"200000 0\n", std::nullopt},
      {"200000\n", std::nullopt},
      {"garbage\n", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(platform::fltk::CpuMaxProcessors(c.cpuMax), c.processors) << c.cpuMax;
  EXPECT_EQ(platform::fltk::CfsQuotaProcessors("-1\n", "100000\n"), std::nullopt);
  EXPECT_EQ(platform::fltk::CfsQuotaProcessors("250000\n", "100000\n"), 3);
  EXPECT_EQ(platform::fltk::CfsQuotaProcessors("20000\n", "10000\n"), 2);
  EXPECT_EQ(platform::fltk::CfsQuotaProcessors("250000\n", ""), std::nullopt);
}

using platform::test_support::CgroupFile;

TEST(FltkProcessors, TheLeastQuotaAlongThePathRootIncluded) {
  struct Case {
    const char* name;
    const char* cgroup;
    std::vector<CgroupFile> files;
    std::optional<int> processors;
  } const cases[] = {
      // Docker's --cpus on a v2 host: a cgroup namespace whose root holds the quota.
      {"v2 namespace root", "0::/\n", {{"cpu.max", "250000 100000\n"}}, 3},
      {"v2 without a quota", "0::/\n", {{"cpu.max", "max 100000\n"}}, std::nullopt},
      // A limit on a parent binds its children, however much they are given themselves.
      {"v2 nested, the parent's binds", "0::/a/b\n",
       {{"cpu.max", "max 100000\n"}, {"a/cpu.max", "200000 100000\n"}, {"a/b/cpu.max", "800000 100000\n"}}, 2},
      {"v2 nested, the child's binds", "0::/a/b\n",
       {{"a/cpu.max", "800000 100000\n"}, {"a/b/cpu.max", "100000 100000\n"}}, 1},
      // The host's real root has no cpu.max: only the levels below count.
      {"v2 on the host", "0::/user.slice/s.scope\n",
       {{"user.slice/cpu.max", "max 100000\n"}, {"user.slice/s.scope/cpu.max", "300000 100000\n"}}, 3},
      {"v2, a level that reads as nothing", "0::/a\n", {{"cpu.max", nullptr}, {"a/cpu.max", "400000 100000\n"}}, 4},
      {"v2 without any file", "0::/a/b\n", {}, std::nullopt},
      // v1: the cpu controller's own hierarchy, which may be shared with cpuacct.
      {"v1 shared with cpuacct", "3:cpu,cpuacct:/docker/x\n0::/\n",
       {{"cpu/docker/x/cpu.cfs_quota_us", "-1\n"}, {"cpu/docker/x/cpu.cfs_period_us", "100000\n"},
        {"cpu/docker/cpu.cfs_quota_us", "150000\n"}, {"cpu/docker/cpu.cfs_period_us", "100000\n"},
        {"cpu/cpu.cfs_quota_us", "-1\n"}, {"cpu/cpu.cfs_period_us", "100000\n"}},
       2},
      // A hybrid system limits through its v1 hierarchy; the unified one's files do not count.
      {"hybrid", "4:cpu:/\n0::/\n",
       {{"cpu/cpu.cfs_quota_us", "-1\n"}, {"cpu/cpu.cfs_period_us", "100000\n"}, {"cpu.max", "100000 100000\n"}},
       std::nullopt},
      // cpuset is another controller, not cpu.
      {"only cpuset in v1", "5:cpuset:/x\n0::/x\n", {{"x/cpu.max", "100000 100000\n"}}, 1},
      {"v1 quota without its period", "3:cpu:/\n", {{"cpu/cpu.cfs_quota_us", "100000\n"}}, std::nullopt},
      {"no cpu controller", "2:memory:/x\n1:name=systemd:/\n", {}, std::nullopt},
  };
  for (const Case& c : cases) {
    settings::test_support::TempFolder root;
    platform::test_support::WriteCgroupFiles(root.Path(), c.files);
    EXPECT_EQ(platform::fltk::CgroupProcessorsOf(c.cgroup, root.Path().string()), c.processors) << c.name;
  }
}

// The affinity is the calling thread's: a thread bound to one processor counts one, whatever
// the machine has; the process's own count is every processor it may use.
TEST(FltkProcessors, AffinityCountsTheProcessorsAllowed) {
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  ASSERT_EQ(sched_getaffinity(0, sizeof allowed, &allowed), 0);
  const int count = CPU_COUNT(&allowed);
  EXPECT_EQ(platform::fltk::AffinityProcessors(), count);
  int first = 0;
  while (!CPU_ISSET(first, &allowed)) ++first;
  int bound = -1;
  std::thread([&] {
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    if (sched_setaffinity(0, sizeof one, &one) == 0) bound = platform::fltk::AffinityProcessors();
  }).join();
  EXPECT_EQ(bound, 1);
  const int processors = platform::fltk::Processors();
  EXPECT_GE(processors, 1);
  EXPECT_LE(processors, count);
}

}  // namespace
