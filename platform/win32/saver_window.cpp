#include "platform/win32/saver_window.h"

#include <utility>

#include "platform/win32/dib_pixels.h"

namespace platform::win32 {
namespace {

constexpr wchar_t ClassName[] = L"VornelSaverWindow";

void RegisterClassOnce(HINSTANCE instance, WNDPROC procedure) {
  WNDCLASSEXW wc{};
  if (GetClassInfoExW(instance, ClassName, &wc)) return;
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = procedure;
  wc.hInstance = instance;
  wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  wc.lpszClassName = ClassName;
  RegisterClassExW(&wc);
}

}  // namespace

SaverWindow::SaverWindow(HINSTANCE instance, int x, int y, Canvas& canvas, const Pointers& pointers,
                         std::function<void()> onPress)
    : canvas_(canvas), pointers_(pointers), onPress_(std::move(onPress)) {
  const int w = canvas.PixelWidth();
  const int h = canvas.PixelHeight();
  dib_.assign(static_cast<std::size_t>(w) * h, 0);
  info_.bmiHeader.biSize = sizeof info_.bmiHeader;
  info_.bmiHeader.biWidth = w;
  info_.bmiHeader.biHeight = -h;  // negative: rows top down, as the canvas holds them
  info_.bmiHeader.biPlanes = 1;
  info_.bmiHeader.biBitCount = 32;
  info_.bmiHeader.biCompression = BI_RGB;

  RegisterClassOnce(instance, &ObjectWindowProcedure<SaverWindow>);
  // A tool window has no task-bar button; topmost keeps it over the task bar and every other
  // window, which is what covering the screen means here.
  hwnd_ = CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, ClassName, L"Vornel", WS_POPUP, x, y, w, h,
                          nullptr, nullptr, instance, this);
  if (hwnd_ == nullptr) return;
  ShowWindow(hwnd_, SW_SHOW);
  SetForegroundWindow(hwnd_);
  UpdateWindow(hwnd_);
}

SaverWindow::~SaverWindow() {
  if (hwnd_ == nullptr) return;
  SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
  DestroyWindow(hwnd_);
}

void SaverWindow::ShowCanvasIfChanged() {
  if (hwnd_ == nullptr) return;
  if (everShown_ && canvas_.Generation() == shownGeneration_) return;
  shownGeneration_ = canvas_.Generation();
  everShown_ = true;
  // The canvas keeps the size it was made with; the window was made with that size too.
  if (canvas_.Pixels().size() == dib_.size()) CanvasToDib(canvas_.Pixels().data(), dib_.data(), dib_.size());
  HDC dc = GetDC(hwnd_);
  Paint(dc);
  ReleaseDC(hwnd_, dc);
}

void SaverWindow::Paint(HDC dc) const {
  SetDIBitsToDevice(dc, 0, 0, static_cast<DWORD>(info_.bmiHeader.biWidth),
                    static_cast<DWORD>(-info_.bmiHeader.biHeight), 0, 0, 0,
                    static_cast<UINT>(-info_.bmiHeader.biHeight), dib_.data(), &info_, DIB_RGB_COLORS);
}

LRESULT SaverWindow::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd_, &ps);
      Paint(dc);
      EndPaint(hwnd_, &ps);
      return 0;
    }
    case WM_ERASEBKGND:
      return 1;  // the bitmap covers every pixel; erasing first would only flicker
    case WM_SETCURSOR:
      if (LOWORD(lParam) == HTCLIENT && pointers_.Apply(pointers_.Blank)) return TRUE;
      break;
    // Any button pressed over the window is a click, as on the other platforms.
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_XBUTTONDOWN:
      onPress_();
      return 0;
    // Only a click ends the saver: Alt+F4 and any other close request are refused.
    case WM_CLOSE:
      return 0;
    default:
      break;
  }
  return DefWindowProcW(hwnd_, message, wParam, lParam);
}

}  // namespace platform::win32
