#include "platform/fltk/message_box.h"

#include <FL/Fl_Widget.H>
#include <FL/fl_ask.H>

namespace platform::fltk {

std::string LiteralLabel(std::string_view text) {
  std::string label;
  label.reserve(text.size());
  for (const char c : text) {
    label += c;
    if (c == '@') label += '@';
  }
  return label;
}

void ShowMessageBox(const std::string& text) {
  // fl_message's one button is its Return button, labelled with fl_close ("Close" by default);
  // the caption applies to the next box only, and its icon box is hidden for good.
  const char* previousClose = fl_close;
  fl_close = "OK";
  fl_message_title("Vornel");
  fl_message_icon()->hide();
  fl_message("%s", LiteralLabel(text).c_str());
  fl_close = previousClose;
}

}  // namespace platform::fltk
