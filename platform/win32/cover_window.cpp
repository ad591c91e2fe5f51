#include "platform/win32/cover_window.h"

#include <utility>

namespace platform::win32 {
namespace {

constexpr wchar_t ClassName[] = L"VornelCoverWindow";

BOOL CALLBACK AddMonitor(HMONITOR monitor, HDC, LPRECT, LPARAM data) {
  auto& monitors = *reinterpret_cast<std::vector<MonitorRect>*>(data);
  MONITORINFO info{};
  info.cbSize = sizeof info;
  if (!GetMonitorInfoW(monitor, &info)) return TRUE;
  const RECT& r = info.rcMonitor;
  const MonitorRect rect{static_cast<int>(r.left), static_cast<int>(r.top), static_cast<int>(r.right - r.left),
                         static_cast<int>(r.bottom - r.top)};
  if (info.dwFlags & MONITORINFOF_PRIMARY) monitors.insert(monitors.begin(), rect);
  else monitors.push_back(rect);
  return TRUE;
}

}  // namespace

std::vector<MonitorRect> Monitors() {
  std::vector<MonitorRect> monitors;
  EnumDisplayMonitors(nullptr, nullptr, &AddMonitor, reinterpret_cast<LPARAM>(&monitors));
  return monitors;
}

CoverWindow::CoverWindow(HINSTANCE instance, const MonitorRect& where, const Pointers& pointers,
                         std::function<void()> onPress)
    : pointers_(pointers), onPress_(std::move(onPress)) {
  RegisterBlackWindowClass(instance, ClassName, &ObjectWindowProcedure<CoverWindow>);
  // As the saver window: no task-bar button, above every other window. Not activated: the
  // saver window, made after the covers, takes the focus.
  hwnd_ = CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, ClassName, CoverWindowTitle, WS_POPUP, where.X,
                          where.Y, where.W, where.H, nullptr, nullptr, instance, this);
  if (hwnd_ == nullptr) return;
  ShowWindow(hwnd_, SW_SHOWNOACTIVATE);
  UpdateWindow(hwnd_);
}

CoverWindow::~CoverWindow() {
  if (hwnd_ == nullptr) return;
  SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
  DestroyWindow(hwnd_);
}

LRESULT CoverWindow::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
  // A click on any monitor ends the saver, as one on the saver window does.
  LRESULT result = 0;
  if (HandleSaverInput(message, lParam, pointers_, onPress_, result)) return result;
  return DefWindowProcW(hwnd_, message, wParam, lParam);
}

}  // namespace platform::win32
