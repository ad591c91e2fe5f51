/*
 * Asks FLTK for each screen's rectangle in index order, so a place in the list is FLTK's screen
 * number.
 */
#include "platform/fltk/monitors.h"

#include <FL/Fl.H>

namespace platform::fltk {

std::vector<MonitorRect> Monitors() {
  std::vector<MonitorRect> monitors;
  const int count = Fl::screen_count();
  for (int i = 0; i < count; ++i) {
    MonitorRect r;
    Fl::screen_xywh(r.X, r.Y, r.W, r.H, i);
    monitors.push_back(r);
  }
  return monitors;
}

}  // namespace platform::fltk
