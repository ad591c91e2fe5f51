#pragma once
// The monitors of the display (Xinerama screens, in FLTK's order: screen 0 is the primary) and
// which of them need a black cover while the saver runs on the primary.

#include <vector>

namespace platform::fltk {

/// A monitor's rectangle in the display's pixels.
struct MonitorRect {
  int X = 0;
  int Y = 0;
  int W = 0;
  int H = 0;
  bool operator==(const MonitorRect&) const = default;
};

/// Every monitor, the primary first (fl_open_display first).
std::vector<MonitorRect> Monitors();

/// The rectangles to cover in black: every monitor after the first, except those that show
/// nothing new (empty, or lying inside the primary or inside a monitor already covered, as a
/// mirrored monitor does).
std::vector<MonitorRect> CoverRects(const std::vector<MonitorRect>& monitors);

}  // namespace platform::fltk
