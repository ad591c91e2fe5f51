#include "platform/fltk/right_box_button.h"

#include <algorithm>

#include <FL/Fl.H>
#include <FL/fl_draw.H>

namespace platform::fltk {
namespace {

// The box glyph: 13 pixels, the size of a check box at 96 dots per inch.
constexpr int BoxSize = 13;
// Space between the caption's end and the box.
constexpr int Gap = 4;

}  // namespace

RightBoxButton::RightBoxButton(int x, int y, int w, int h, Shape shape)
    : Fl_Light_Button(x, y, w, h), shape_(shape) {
  box(FL_NO_BOX);
  down_box(shape == Shape::Check ? FL_DOWN_BOX : FL_ROUND_DOWN_BOX);
  selection_color(FL_FOREGROUND_COLOR);
  // Radio buttons clear their siblings of the same type when selected: the option group is
  // every option button of the window, and the check boxes (toggles) stay out of it.
  type(shape == Shape::Option ? FL_RADIO_BUTTON : FL_TOGGLE_BUTTON);
}

int RightBoxButton::CaptionWidth(int w, int h) { return std::max(0, w - std::min(BoxSize, h) - Gap); }

void RightBoxButton::draw() {
  if (box() != FL_NO_BOX) draw_box(box(), color());
  const int size = std::min(BoxSize, h());
  const int bx = x() + w() - size;
  const int by = y() + (h() - size) / 2;
  draw_box(down_box(), bx, by, size, size, FL_BACKGROUND2_COLOR);
  if (value()) {
    fl_color(active_r() ? selection_color() : fl_inactive(selection_color()));
    if (shape_ == Shape::Check) {
      // A tick three pixels thick: down to the lower middle, then up to the top right.
      for (int d = 0; d < 3; ++d) {
        fl_line(bx + 3, by + 5 + d, bx + 5, by + 7 + d);
        fl_line(bx + 5, by + 7 + d, bx + size - 4, by + 3 + d);
      }
    } else {
      fl_pie(bx + 4, by + 4, size - 8, size - 8, 0, 360);
    }
  }
  // The caption fills the rest, wrapped onto more lines where it is too long (the option
  // "Center Camera by Average Weight" is given two lines' height).
  const int captionWidth = CaptionWidth(w(), h());
  draw_label(x(), y(), captionWidth, h(), FL_ALIGN_LEFT | FL_ALIGN_INSIDE | FL_ALIGN_WRAP);
  if (Fl::focus() == this) draw_focus(FL_FLAT_BOX, x(), y(), captionWidth, h());
}

}  // namespace platform::fltk
