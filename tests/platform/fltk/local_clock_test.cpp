// Timer: seconds since local midnight, formed in double and rounded once to single.

#include "platform/fltk/local_clock.h"

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include <gtest/gtest.h>

namespace platform::fltk {
namespace {

TEST(LocalClockTest, SecondsSinceMidnightOfABrokenDownTime) {
  struct Case {
    int Hour, Minute, Second;
    long Nanoseconds;
    float Expected;
  } cases[] = {
      {0, 0, 0, 0, 0.0f},
      {0, 0, 29, 999000000, 29.999f},
      {12, 34, 56, 250000000, 45296.25f},
      {23, 59, 59, 500000000, 86399.5f},
      // The last instant of the day is nearer 86400 than any smaller single.
      {23, 59, 59, 999999999, 86400.0f},
      // A leap second's tm_sec of 60 counts on.
      {23, 59, 60, 0, 86400.0f},
  };
  for (const Case& c : cases) {
    std::tm local{};
    local.tm_hour = c.Hour;
    local.tm_min = c.Minute;
    local.tm_sec = c.Second;
    EXPECT_EQ(SecondsSinceMidnight(local, c.Nanoseconds), c.Expected)
        << c.Hour << ":" << c.Minute << ":" << c.Second << "." << c.Nanoseconds;
  }
}

// The zone is the local one: with a clock five hours ahead of UTC the timer is five hours
// ahead of the UTC time of day.
TEST(LocalClockTest, TheTimerReadsTheLocalTimeOfDay) {
  const char* saved = std::getenv("TZ");
  const std::optional<std::string> previous = saved ? std::optional<std::string>(saved) : std::nullopt;
  struct Case {
    const char* Zone;
    long OffsetSeconds;
  } cases[] = {{"UTC0", 0}, {"XYZ-5", 5 * 3600}, {"XYZ+3:30", -(3 * 3600 + 1800)}};
  for (const Case& c : cases) {
    setenv("TZ", c.Zone, 1);
    tzset();
    const long expected = ((static_cast<long>(std::time(nullptr)) + c.OffsetSeconds) % 86400 + 86400) % 86400;
    const float timer = LocalTimer();
    // Within two seconds, modulo the day (the test may run across midnight).
    long difference = (static_cast<long>(timer) - expected + 86400) % 86400;
    if (difference > 43200) difference -= 86400;
    EXPECT_LE(std::labs(difference), 2) << c.Zone << ": timer " << timer << ", expected about " << expected;
  }
  if (previous) setenv("TZ", previous->c_str(), 1);
  else unsetenv("TZ");
  tzset();
}

}  // namespace
}  // namespace platform::fltk
