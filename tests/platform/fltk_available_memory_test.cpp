/*
 * Checks how the FLTK platform code turns the kernel's memory texts into a number of available
 * bytes. The first three tests feed literal meminfo and cgroup texts to the parsing functions, so
 * their results do not depend on the machine. The last one reads the real /proc/meminfo and holds
 * AvailableMemory against it.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <limits>

#include "platform/fltk/available_memory.h"

namespace {

using platform::fltk::CgroupFiles;

TEST(FltkAvailableMemory, MemAvailableIsReadInKibibytes) {
  const char* meminfo =
      "MemTotal:       24680656 kB\n"
      "MemFree:        20785212 kB\n"
      "MemAvailable:   23906748 kB\n"
      "Buffers:          123456 kB\n";
  // The product is 24480509952 bytes, too large for 32 bits, hence the ull suffix.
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
    // Pairs of limit file and usage file, innermost group first; the vector comparison checks the
    // order too.
    std::vector<CgroupFiles> chain;
  } const cases[] = {
      {"v1 memory hierarchy, nested", "4:memory:/a/b\n0::/\n",
       {{"/r/memory/a/b/memory.limit_in_bytes", "/r/memory/a/b/memory.usage_in_bytes"},
        {"/r/memory/a/memory.limit_in_bytes", "/r/memory/a/memory.usage_in_bytes"},
        {"/r/memory/memory.limit_in_bytes", "/r/memory/memory.usage_in_bytes"}}},
      {"v1 controllers shared with others", "3:cpu,memory:/x\n",
       {{"/r/memory/x/memory.limit_in_bytes", "/r/memory/x/memory.usage_in_bytes"},
        {"/r/memory/memory.limit_in_bytes", "/r/memory/memory.usage_in_bytes"}}},
      {"v2 unified, the root has no limit file", "0::/user.slice/s.scope\n",
       {{"/r/user.slice/s.scope/memory.max", "/r/user.slice/s.scope/memory.current"},
        {"/r/user.slice/memory.max", "/r/user.slice/memory.current"}}},
      {"v2 at the root (a cgroup namespace)", "0::/\n", {}},
      {"no memory controller", "2:cpu:/x\n1:name=systemd:/\n", {}},
      {"not a cgroup text", "garbage", {}},
  };
  for (const Case& c : cases) {
    // The second argument is the folder that the expected paths start from: /a/b under memory
    // gives /r/memory/a/b, then /r/memory/a, then /r/memory.
    EXPECT_EQ(platform::fltk::MemoryCgroupsOf(c.cgroup, "/r"), c.chain) << c.name;
  }
}

TEST(FltkAvailableMemory, CgroupHeadroomIsLimitMinusUsage) {
  EXPECT_EQ(platform::fltk::CgroupHeadroom("1000000\n", "250000\n"), 750000u);
  EXPECT_EQ(platform::fltk::CgroupHeadroom("100\n", "150\n"), 0u);  // over the limit already
  // "max" means unlimited in cgroup v2, so there is no figure at all, which differs from the 0
  // above.
  EXPECT_EQ(platform::fltk::CgroupHeadroom("max\n", "150\n"), std::nullopt);
  EXPECT_EQ(platform::fltk::CgroupHeadroom("", "1"), std::nullopt);
}

TEST(FltkAvailableMemory, MachineFigureIsNoMoreThanTheKernelReports) {
  std::ifstream in("/proc/meminfo");
  if (!in) GTEST_SKIP() << "no /proc/meminfo here";
  // The extra parentheses keep this from being parsed as a function declaration.
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const auto kernel = platform::fltk::MemAvailableOf(text);
  // Ends the test here on failure, before *kernel is read below.
  ASSERT_TRUE(kernel.has_value());
  // Taken after the kernel's text, so memory freed in between can make it larger; the last check
  // allows 256 MiB for that.
  const std::uint64_t reported = platform::fltk::AvailableMemory();
  EXPECT_GT(reported, 0u);
  // Other processes come and go between the two readings; a cgroup can only lower it.
  EXPECT_LE(reported, *kernel + (256ull << 20));
}

}  // namespace
