// Wait against a scripted timer: it returns at its target, pumps with a limit of the time left,
// obeys the 30-second rule, and ends at midnight instead of waiting for the next night.

#include "app/frame_wait.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "fake_services.h"

namespace app {
namespace {

using fake::FakeServices;

int CountCalls(const FakeServices& rt, const std::string& what) {
  int n = 0;
  for (const fake::Call& c : rt.Log) n += c.What == what;
  return n;
}

TEST(Wait, ReturnsAtTheTargetAndPumpsForAtMostTheTimeLeft) {
  const float target = 100.0f + 0.01f;  // start + Seconds in single precision
  const float justBefore = std::nextafter(target, 0.0f);
  FakeServices rt({100.0f, 100.0f, 100.002f, 100.005f, justBefore, target, 999.0f});
  float seconds = 0.01f;
  Wait(rt, seconds);
  EXPECT_EQ(rt.TimerReads(), 6u);  // returned on the reading that reached the target
  EXPECT_EQ(seconds, 0.01f);
  EXPECT_EQ(rt.PumpLimits(),
            (std::vector<float>{target - 100.002f, target - 100.005f, target - justBefore}));
  EXPECT_EQ(CountCalls(rt, "DoEvents"), 0);  // never a spinning pump
}

TEST(Wait, ReturnsOnAReadingPastTheTarget) {
  FakeServices rt({500.0f, 500.0f, 500.25f, 501.75f, 999.0f});
  float seconds = 0.5f;
  Wait(rt, seconds);
  EXPECT_EQ(rt.TimerReads(), 4u);
  EXPECT_EQ(rt.PumpLimits(), (std::vector<float>{0.25f}));
}

TEST(Wait, ZeroSecondsReadsTheTimerThreeTimesAndPumpsNothing) {
  FakeServices rt({100.0f, 100.0f, 100.0f, 999.0f});
  float seconds = 0;
  Wait(rt, seconds);
  EXPECT_EQ(rt.TimerReads(), 3u);
  EXPECT_EQ(rt.Log.size(), 3u);
  EXPECT_TRUE(rt.PumpLimits().empty());
}

struct ThirtySecondCase {
  const char* Name;
  std::vector<float> Readings;
  float Seconds;
  float SecondsAfter;
  std::size_t Reads;
  std::size_t Pumps;
};
std::ostream& operator<<(std::ostream& os, const ThirtySecondCase& c) { return os << c.Name; }

class WaitThirtySeconds : public ::testing::TestWithParam<ThirtySecondCase> {};

TEST_P(WaitThirtySeconds, AppliesToTheSecondReadingOnly) {
  const ThirtySecondCase& c = GetParam();
  FakeServices rt(c.Readings);
  float seconds = c.Seconds;
  Wait(rt, seconds);
  EXPECT_EQ(seconds, c.SecondsAfter);
  EXPECT_EQ(rt.TimerReads(), c.Reads);
  EXPECT_EQ(rt.PumpLimits().size(), c.Pumps);
}

INSTANTIATE_TEST_SUITE_P(
    Readings, WaitThirtySeconds,
    ::testing::Values(
        ThirtySecondCase{"JustAfterMidnight", {0.0f, 0.0f, 0.001f, 99.0f}, 0.5f, 0.0f, 3, 0},
        ThirtySecondCase{"JustUnderThirty", {29.9f, 29.999f, 29.999f, 99.0f}, 0.5f, 0.0f, 3, 0},
        // Only the second reading is tested, and 30 itself is not below 30.
        ThirtySecondCase{"AtThirty", {29.995f, 30.0f, 30.0f, 30.01f, 99.0f}, 0.01f, 0.01f, 4, 1},
        // A wait begun just before midnight whose second reading is already past it.
        ThirtySecondCase{"SecondReadingWrapped", {86399.998f, 0.001f, 0.002f, 99.0f}, 0.01f,
                         0.0f, 3, 0}));

TEST(Wait, EndsWhenTheTimerWrapsAtMidnight) {
  // The target, 86400.49, lies beyond the last reading of the day and would only come round
  // again the next night.
  FakeServices rt({86399.99f, 86399.992f, 86399.995f, 86399.999f, 0.001f, 0.5f, 1.0f});
  float seconds = 0.5f;
  Wait(rt, seconds);
  EXPECT_EQ(rt.TimerReads(), 5u);
  EXPECT_EQ(rt.PumpLimits().size(), 2u);
  EXPECT_EQ(seconds, 0.5f);
}

TEST(Wait, RecomputesTheTargetFromSecondsOnEveryTurn) {
  FakeServices rt({100.0f, 100.0f, 100.1f, 100.25f, 100.5f, 999.0f});
  float seconds = 1.0f;
  rt.OnWaitEvents = [&seconds](int) { seconds = 0.25f; };
  Wait(rt, seconds);
  EXPECT_EQ(rt.TimerReads(), 4u);  // 100.25 reaches the new target
  EXPECT_EQ(rt.PumpLimits(), (std::vector<float>{1.0f + 100.0f - 100.1f}));
}

}  // namespace
}  // namespace app
