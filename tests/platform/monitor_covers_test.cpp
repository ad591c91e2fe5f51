// Which monitors get a black cover while the saver runs on the primary one (both backends).

#include "platform/monitor_covers.h"

#include <vector>

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(MonitorCoversTest, EveryOtherMonitorIsCoveredUnlessItShowsNothingNew) {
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
      {"above it, negative y", {primary, {0, -1440, 2560, 1440}}, {{0, -1440, 2560, 1440}}},
      {"above and left, both negative", {primary, {-1024, -768, 1024, 768}}, {{-1024, -768, 1024, 768}}},
      // A smaller monitor beside a larger one, its top edge lower down.
      {"smaller, lower down", {primary, {1920, 300, 1024, 768}}, {{1920, 300, 1024, 768}}},
      {"three in a row", {{1280, 0, 1920, 1080}, {0, 0, 1280, 1024}, {3200, 0, 800, 600}},
       {{0, 0, 1280, 1024}, {3200, 0, 800, 600}}},
      // The order of the list is not the order of the desk: the first is the primary.
      {"primary listed first but placed right", {{800, 0, 800, 600}, {0, 0, 800, 600}},
       {{0, 0, 800, 600}}},
      // Windows puts the primary at the origin; a desk whose origin lies on another monitor
      // (X, or a primary moved) gives the primary a corner elsewhere.
      {"primary not at the origin, another there",
       {{-1920, -200, 1920, 1080}, {0, 0, 2560, 1440}, {2560, 0, 1080, 1920}},
       {{0, 0, 2560, 1440}, {2560, 0, 1080, 1920}}},
      {"mirror of the primary", {primary, primary}, {}},
      {"mirror of a primary not at the origin",
       {{-1280, 0, 1280, 1024}, {-1280, 0, 1280, 1024}, primary}, {primary}},
      {"smaller mirror inside the primary", {primary, {0, 0, 1280, 720}}, {}},
      {"two mirrors of the second", {primary, {1920, 0, 800, 600}, {1920, 0, 800, 600}},
       {{1920, 0, 800, 600}}},
      {"mirror inside the second", {primary, {1920, 0, 800, 600}, {1920, 0, 640, 480}},
       {{1920, 0, 800, 600}}},
      // Partly over the primary: covered too (the saver window is above it).
      {"overlapping the primary", {primary, {1000, 0, 1920, 1080}}, {{1000, 0, 1920, 1080}}},
      {"empty", {primary, {1920, 0, 0, 0}}, {}},
      {"negative size", {primary, {1920, 0, -800, 600}}, {}},
      {"far away", {primary, {2147483000, 0, 1000, 1000}}, {{2147483000, 0, 1000, 1000}}},
      {"far away, negative", {primary, {-2147483000, -2147483000, 1000, 1000}},
       {{-2147483000, -2147483000, 1000, 1000}}},
  };
  for (const Case& c : cases) EXPECT_EQ(CoverRects(c.Monitors), c.Expected) << c.Name;
}

}  // namespace
}  // namespace platform
