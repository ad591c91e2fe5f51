#include "platform/fltk/fltk_saver_window.h"

#include <algorithm>
#include <utility>
#include <vector>

#include <FL/Fl.H>
#include <FL/fl_draw.H>
#include <FL/x.H>

#include "platform/fltk/wm_hints.h"

namespace platform::fltk {
namespace {

// The live windows. FLTK removes a system handler by its function alone, and the newest of
// several first, so one handler is added for the process and finds the windows here.
std::vector<SaverWindow*>& LiveWindows() {
  static std::vector<SaverWindow*> windows;
  return windows;
}

}  // namespace

int SaverWindow::TakeSystemEvent(void* event, void*) {
  for (SaverWindow* window : LiveWindows()) {
    if (window->image_ != nullptr && window->image_->TakeEvent(*static_cast<XEvent*>(event))) {
      return 1;
    }
  }
  return 0;
}

SaverWindow::SaverWindow(int x, int y, int w, int h, render::Canvas& canvas,
                         std::function<void()> onPush, std::function<void()> onClose)
    : Fl_Window(x, y, w, h, "Vornel"),
      canvas_(canvas),
      onPush_(std::move(onPush)),
      onClose_(std::move(onClose)) {
  end();
  color(FL_BLACK);
  box(FL_NO_BOX);
  // No frame and no title bar; FLTK also marks a borderless window "skip task bar".
  clear_border();
  force_position(1);
  // The window manager's close arrives as the window's callback; Escape does too, but the key
  // never gets this far (handle takes every key).
  callback([](Fl_Widget*, void* self) { static_cast<SaverWindow*>(self)->onClose_(); }, this);
  static const bool handlerAdded = [] {
    Fl::add_system_handler(TakeSystemEvent, nullptr);
    return true;
  }();
  (void)handlerAdded;
  LiveWindows().push_back(this);
}

SaverWindow::~SaverWindow() {
  std::erase(LiveWindows(), this);
  // The canvas outlives the window: it keeps its picture in memory of its own.
  canvas_.UseMemory(nullptr);
}

void SaverWindow::ShowFullScreen(Fl_Cursor pointer) {
  ShowOverMonitor(*this, pointer);
  everShown_ = false;
  redraw();
}

void SaverWindow::ShowCanvasIfChanged() {
  if (!shown()) return;
  if (everShown_ && canvas_.Generation() == shownGeneration_) return;
  shownGeneration_ = canvas_.Generation();
  // A bit of our own: draw() then knows that nothing but the canvas asked for the repaint, so
  // the damage is all it needs to send. The first time, FLTK's own redraw() sends everything.
  if (everShown_) damage(FL_DAMAGE_USER1);
  else redraw();
  everShown_ = true;
}

int SaverWindow::handle(int event) {
  // Only a click ends the saver.
  if (TakeSaverInput(event, onPush_)) return 1;
  return Fl_Window::handle(event);
}

bool SaverWindow::MakeImage() {
  std::string error;
  if (!ServerImage::Remake(image_, canvas_, fl_display, fl_visual->visual, fl_visual->depth,
                           canvas_.PixelWidth(), canvas_.PixelHeight(), tryShared_, error)) {
    return false;
  }
  // FLTK hands this window's events over (TakeSystemEvent), so the server can announce its
  // reads instead of a round trip waking the saver a second time a frame.
  image_->AnnounceReads();
  return true;
}

void SaverWindow::draw() {
  const bool onlyCanvas = damage() == FL_DAMAGE_USER1;
  // Taken in every case, so the next partial repaint starts from the picture sent now.
  const std::vector<render::Rect>& changed = canvas_.TakeDamage(ServerImage::DamageGapTiles, ServerImage::DamageBanded);
  const int cw = std::min(canvas_.PixelWidth(), w());
  const int ch = std::min(canvas_.PixelHeight(), h());
  if (cw <= 0 || ch <= 0) {
    fl_rectf(0, 0, w(), h(), FL_BLACK);
    return;
  }
  bool fresh = false;
  if (image_ == nullptr || image_->Width() != canvas_.PixelWidth() ||
      image_->Height() != canvas_.PixelHeight()) {
    fresh = MakeImage();
  }
  if (onlyCanvas && !fresh && image_ != nullptr) {
    image_->Put(fl_window, fl_gc, canvas_, changed, ServerImage::DamageBanded);
    image_->Send();
    return;
  }
  // An exposure, a new image or the first showing: everything, also outside the region FLTK
  // clips an exposure to, since the damage just taken may lie anywhere.
  fl_push_no_clip();
  if (image_ != nullptr) {
    image_->PutAll(fl_window, fl_gc, canvas_);
    image_->Send();
  } else {
    // No image of our own: FLTK's conversion of all of it, every time (4-byte RGB form: the
    // canvas's fourth byte is ignored).
    fl_draw_image(reinterpret_cast<const uchar*>(canvas_.Pixels().data()), 0, 0, cw, ch, 4,
                  canvas_.PixelWidth() * 4);
  }
  // The canvas has the window's size at creation; should a window manager resize the window,
  // the canvas keeps its pixels at the top left and the rest stays black.
  if (cw < w()) fl_rectf(cw, 0, w() - cw, h(), FL_BLACK);
  if (ch < h()) fl_rectf(0, ch, cw, h() - ch, FL_BLACK);
  fl_pop_clip();
}

}  // namespace platform::fltk
