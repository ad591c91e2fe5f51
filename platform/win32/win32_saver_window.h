#pragma once
// Form1 on Win32: a topmost popup over the primary screen, black, with no task-bar button and
// no pointer. The canvas's pixels are its 32-bit device-independent bitmap, of which only the
// rectangles that changed are sent.

#include "platform/win32/windows_api.h"

#include <cstdint>
#include <functional>
#include <vector>

#include "render/canvas.h"
#include "platform/win32/pointers.h"

namespace platform::win32 {

class SaverWindow {
 public:
  /// Creates and shows the window at x, y with the canvas's size, or throws WindowError. onPress
  /// runs inside the window procedure for every mouse button pressed over the window: it must
  /// only record it.
  SaverWindow(HINSTANCE instance, int x, int y, render::Canvas& canvas, const Pointers& pointers,
              std::function<void()> onPress);
  ~SaverWindow();
  SaverWindow(const SaverWindow&) = delete;
  SaverWindow& operator=(const SaverWindow&) = delete;

  /// Puts the canvas on the screen when it changed since it was last shown.
  void ShowCanvasIfChanged();

  /// The window, for the message boxes it owns.
  HWND Window() const { return hwnd_; }

 private:
  template <class T>
  friend LRESULT CALLBACK ::platform::win32::ObjectWindowProcedure(HWND hwnd, UINT message, WPARAM wParam,
                                                                   LPARAM lParam);
  LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);
  void Paint(HDC dc) const;

  render::Canvas& canvas_;
  const Pointers& pointers_;
  std::function<void()> onPress_;
  HWND hwnd_ = nullptr;
  // The changed rectangles as a clipping region's data, reused from frame to frame.
  std::vector<unsigned char> region_;
  BITMAPINFO info_{};
  std::uint64_t shownGeneration_ = 0;
  bool everShown_ = false;
};

}  // namespace platform::win32
