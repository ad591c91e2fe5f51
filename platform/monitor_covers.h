#pragma once
// Which monitors need a black cover while the saver runs on the primary one. The same rule for
// every backend: each finds its monitors its own way and hands them here, the primary first.

#include <vector>

namespace platform {

/// A monitor's rectangle in the desktop's pixels (the origin may lie anywhere, also left of or
/// above a monitor).
struct MonitorRect {
  int X = 0;
  int Y = 0;
  int W = 0;
  int H = 0;
  bool operator==(const MonitorRect&) const = default;
};

/// The rectangles to cover in black: every monitor after the first, except those that show
/// nothing new (empty, or lying inside the primary or inside a monitor already covered, as a
/// mirrored monitor does).
std::vector<MonitorRect> CoverRects(const std::vector<MonitorRect>& monitors);

}  // namespace platform
