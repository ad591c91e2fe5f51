#pragma once
// A black topmost popup over a monitor other than the saver's, so that no monitor keeps showing
// the desktop while the saver runs.

#include "platform/win32/windows_api.h"

#include <functional>
#include <vector>

#include "platform/monitor_covers.h"
#include "platform/win32/pointers.h"

namespace platform::win32 {

/// The cover windows' title, told apart from the saver window's "Vornel".
inline constexpr const wchar_t* CoverWindowTitle = L"Vornel cover";

class CoverWindow {
 public:
  /// Creates and shows the window over the rectangle. onPress runs inside the window procedure
  /// for every mouse button pressed over the window: it must only record it.
  CoverWindow(HINSTANCE instance, const MonitorRect& where, const Pointers& pointers,
              std::function<void()> onPress);
  ~CoverWindow();
  CoverWindow(const CoverWindow&) = delete;
  CoverWindow& operator=(const CoverWindow&) = delete;

 private:
  template <class T>
  friend LRESULT CALLBACK ::platform::win32::ObjectWindowProcedure(HWND hwnd, UINT message, WPARAM wParam,
                                                                   LPARAM lParam);
  LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);

  const Pointers& pointers_;
  std::function<void()> onPress_;
  HWND hwnd_ = nullptr;
};

/// Every monitor of the desktop, the primary first.
std::vector<MonitorRect> Monitors();

}  // namespace platform::win32
