#pragma once
// A black borderless window over a monitor other than the saver's, so that no monitor keeps
// showing the desktop while the saver runs.

#include <functional>

#include <FL/Fl_Window.H>

namespace platform::fltk {

/// The cover windows' title, told apart from the saver window's "Vornel".
inline constexpr const char* CoverWindowTitle = "Vornel cover";

class CoverWindow : public Fl_Window {
 public:
  /// The window covers the rectangle given. onPush is called from FLTK's dispatch for every
  /// mouse button press and must only record it; onClose when the window manager closes it.
  CoverWindow(int x, int y, int w, int h, std::function<void()> onPush,
              std::function<void()> onClose);

  /// Maps the window as the saver window is mapped: full screen and on top where a window
  /// manager can do so, without a task-bar entry, with the given pointer over it.
  void ShowFullScreen(Fl_Cursor pointer);

  int handle(int event) override;

 protected:
  void draw() override;

 private:
  std::function<void()> onPush_;
  std::function<void()> onClose_;
};

}  // namespace platform::fltk
