/*
 * Turns the real-time clock, broken down in the local zone, into seconds since midnight: 01:02:03
 * and half a second give 3723.5.
 */
#include "platform/fltk/local_clock.h"

#include "sim/numeric.h"

namespace platform::fltk {

float SecondsSinceMidnight(const std::tm& local, long nanoseconds) {
  const double whole = local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec;
  return sim::Sng(whole + nanoseconds * 1e-9);
}

float LocalTimer() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  std::tm local{};
  localtime_r(&now.tv_sec, &local);
  return SecondsSinceMidnight(local, now.tv_nsec);
}

}  // namespace platform::fltk
