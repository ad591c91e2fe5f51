/*
 * Filters the monitor list in one pass, testing each rectangle against the first one and the
 * covers kept so far.
 */
#include "platform/monitor_covers.h"

#include <algorithm>

namespace platform {
namespace {

bool Inside(const MonitorRect& inner, const MonitorRect& outer) {
  // In 64 bits: a far-off monitor's corner must not overflow the sum.
  const long long innerRight = static_cast<long long>(inner.X) + inner.W;
  const long long innerBottom = static_cast<long long>(inner.Y) + inner.H;
  // Shared edges count as inside, so of two identical rectangles the second is dropped.
  return inner.X >= outer.X && inner.Y >= outer.Y &&
         innerRight <= static_cast<long long>(outer.X) + outer.W &&
         innerBottom <= static_cast<long long>(outer.Y) + outer.H;
}

}  // namespace

std::vector<MonitorRect> CoverRects(const std::vector<MonitorRect>& monitors) {
  std::vector<MonitorRect> covers;
  if (monitors.empty()) return covers;
  const MonitorRect& primary = monitors.front();
  for (std::size_t i = 1; i < monitors.size(); ++i) {
    const MonitorRect& m = monitors[i];
    if (m.W <= 0 || m.H <= 0 || Inside(m, primary)) continue;
    // Only earlier covers are compared: a small monitor listed before a larger one around it
    // stays, and both are returned.
    if (std::any_of(covers.begin(), covers.end(),
                    [&](const MonitorRect& c) { return Inside(m, c); })) {
      continue;
    }
    covers.push_back(m);
  }
  return covers;
}

}  // namespace platform
