// The canvas's memory in huge pages: asked for, the whole 2 MB pages inside a buffer the size
// of a full-HD canvas are backed by them where the kernel offers them; asked for a buffer too
// small to hold one, or at nothing, nothing happens; either way the contents stay.

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "platform/fltk/huge_pages.h"

namespace platform::fltk {
namespace {

// Whether transparent huge pages are switched off altogether on this machine.
bool HugePagesSwitchedOff() {
  std::ifstream in("/sys/kernel/mm/transparent_hugepage/enabled");
  std::string modes;
  if (!std::getline(in, modes)) return true;
  return modes.find("[never]") != std::string::npos;
}

TEST(HugePages, AFullHdCanvasGetsThemAndKeepsItsPixels) {
  std::vector<std::uint32_t> pixels(1920 * 1080);
  for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<std::uint32_t>(i * 2654435761u);
  const std::size_t bytes = pixels.size() * sizeof pixels[0];
  ASSERT_GE(HugePageKilobytes(pixels.data(), bytes), 0) << "no /proc/self/smaps";
  AdviseHugePages(pixels.data(), bytes);
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    ASSERT_EQ(pixels[i], static_cast<std::uint32_t>(i * 2654435761u)) << "pixel " << i;
  }
  if (HugePagesSwitchedOff()) GTEST_SKIP() << "transparent huge pages are switched off here";
  const long huge = HugePageKilobytes(pixels.data(), bytes);
  // An older kernel has no synchronous collapse; the advice then only acts later.
  if (huge == 0) GTEST_SKIP() << "the kernel did not collapse the pages at once";
  // Every whole 2 MB page inside the buffer (two or three of them, as it happens to lie).
  constexpr std::uintptr_t page = std::uintptr_t{2} << 20;
  const auto begin = reinterpret_cast<std::uintptr_t>(pixels.data());
  const std::uintptr_t whole = (begin + bytes) / page - (begin + page - 1) / page;
  ASSERT_GE(whole, 2u);
  // A machine short of free huge pages may give fewer; never more, never a part of one.
  EXPECT_LE(huge, static_cast<long>(whole * 2048));
  EXPECT_EQ(huge % 2048, 0);
}

TEST(HugePages, NothingHappensWithoutAWholePageInside) {
  std::vector<std::uint32_t> small(1000, 7);
  AdviseHugePages(small.data(), small.size() * sizeof small[0]);
  AdviseHugePages(nullptr, 1 << 24);
  EXPECT_EQ(HugePageKilobytes(small.data(), small.size() * sizeof small[0]), 0);
  for (std::uint32_t v : small) ASSERT_EQ(v, 7u);
}

}  // namespace
}  // namespace platform::fltk
