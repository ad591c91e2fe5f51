#pragma once
// The monitors of the display: Xinerama screens, in FLTK's order (screen 0 is the primary).

#include <vector>

#include "platform/monitor_covers.h"

namespace platform::fltk {

/// Every monitor, the primary first (fl_open_display first).
std::vector<MonitorRect> Monitors();

}  // namespace platform::fltk
