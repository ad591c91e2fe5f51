#pragma once
// The run time's Timer: seconds since local midnight.

#include <ctime>

namespace platform::fltk {

/// Seconds since the local midnight of a broken-down local time plus a fraction, formed in
/// double and rounded once to single. Wall-clock seconds, so a day with a daylight-saving
/// change still runs from 0 to just under 86400.
float SecondsSinceMidnight(const std::tm& local, long nanoseconds);

/// Timer: the current local time as seconds since midnight, single precision.
float LocalTimer();

}  // namespace platform::fltk
