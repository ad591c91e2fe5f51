// Kept apart from the X11 code: Xlib defines True and False as macros, which the number
// helpers' flags of the same names cannot live with.
#include "platform/fltk/twips.h"

#include "settings/dialog.h"
#include "sim/numeric.h"

namespace platform::fltk {

int TwipsToPixels(int twips) {
  return static_cast<int>(sim::RoundHalfEven(static_cast<double>(twips) / settings::TwipsPerPixel));
}

}  // namespace platform::fltk
