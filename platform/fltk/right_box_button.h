#pragma once
// Check boxes and option buttons with their box at the right edge, after the caption, as the
// settings dialog lays them out. FLTK's own buttons always draw the box on the left.

#include <FL/Fl_Light_Button.H>

namespace platform::fltk {

/// A check box (square box, toggles) or an option button (round box, one of its radio group).
class RightBoxButton : public Fl_Light_Button {
 public:
  enum class Shape { Check, Option };
  RightBoxButton(int x, int y, int w, int h, Shape shape);

  /// The width left for the caption in a control of this size, beside the box.
  static int CaptionWidth(int w, int h);

 protected:
  void draw() override;

 private:
  Shape shape_;
};

}  // namespace platform::fltk
