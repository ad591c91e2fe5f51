// Which monitors get a black cover while the saver runs on the primary one.

#include "platform/fltk/monitors.h"

#include <vector>

#include <gtest/gtest.h>

namespace platform::fltk {
namespace {

TEST(MonitorsTest, EveryOtherMonitorIsCoveredUnlessItShowsNothingNew) {
  const MonitorRect primary{0, 0, 1920, 1080};
  struct Case {
    const char* Name;
    std::vector<MonitorRect> Monitors;
    std::vector<MonitorRect> Expected;
  } cases[] = {
      {"none", {}, {}},
      {"one", {primary}, {}},
      {"right of it", {primary, {1920, 0, 1280, 1024}}, {{1920, 0, 1280, 1024}}},
      {"left of it, negative x", {primary, {-1280, 0, 1280, 1024}}, {{-1280, 0, 1280, 1024}}},
      {"three in a row", {{1280, 0, 1920, 1080}, {0, 0, 1280, 1024}, {3200, 0, 800, 600}},
       {{0, 0, 1280, 1024}, {3200, 0, 800, 600}}},
      // The order of the list is not the order of the desk: the first is the primary.
      {"primary listed first but placed right", {{800, 0, 800, 600}, {0, 0, 800, 600}},
       {{0, 0, 800, 600}}},
      {"mirror of the primary", {primary, primary}, {}},
      {"smaller mirror inside the primary", {primary, {0, 0, 1280, 720}}, {}},
      {"two mirrors of the second", {primary, {1920, 0, 800, 600}, {1920, 0, 800, 600}},
       {{1920, 0, 800, 600}}},
      {"mirror inside the second", {primary, {1920, 0, 800, 600}, {1920, 0, 640, 480}},
       {{1920, 0, 800, 600}}},
      // Partly over the primary: covered too (the saver window is mapped above it).
      {"overlapping the primary", {primary, {1000, 0, 1920, 1080}}, {{1000, 0, 1920, 1080}}},
      {"empty", {primary, {1920, 0, 0, 0}}, {}},
      {"far away", {primary, {2147483000, 0, 1000, 1000}}, {{2147483000, 0, 1000, 1000}}},
  };
  for (const Case& c : cases) EXPECT_EQ(CoverRects(c.Monitors), c.Expected) << c.Name;
}

}  // namespace
}  // namespace platform::fltk
