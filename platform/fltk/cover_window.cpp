#include "platform/fltk/cover_window.h"

#include <utility>

#include <FL/Fl.H>
#include <FL/fl_draw.H>
#include <FL/x.H>

#include "platform/fltk/wm_hints.h"

namespace platform::fltk {

CoverWindow::CoverWindow(int x, int y, int w, int h, std::function<void()> onPush,
                         std::function<void()> onClose)
    : Fl_Window(x, y, w, h, CoverWindowTitle), onPush_(std::move(onPush)), onClose_(std::move(onClose)) {
  end();
  color(FL_BLACK);
  box(FL_FLAT_BOX);
  clear_border();
  force_position(1);
  callback([](Fl_Widget*, void* self) { static_cast<CoverWindow*>(self)->onClose_(); }, this);
}

void CoverWindow::ShowFullScreen(Fl_Cursor pointer) { ShowOverMonitor(*this, pointer); }

int CoverWindow::handle(int event) {
  // A click here ends the saver as a click on the saver window does: the person at the
  // machine cannot tell which window is under the pointer, and both are the saver.
  if (TakeSaverInput(event, onPush_)) return 1;
  return Fl_Window::handle(event);
}

void CoverWindow::draw() { fl_rectf(0, 0, w(), h(), FL_BLACK); }

}  // namespace platform::fltk
