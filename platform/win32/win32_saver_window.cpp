#include "platform/win32/win32_saver_window.h"

#include <utility>

#include "platform/win32/dib_pixels.h"
#include "platform/win32/window_error.h"

namespace platform::win32 {
namespace {

constexpr wchar_t ClassName[] = L"VornelSaverWindow";

}  // namespace

SaverWindow::SaverWindow(HINSTANCE instance, int x, int y, render::Canvas& canvas, const Pointers& pointers,
                         std::function<void()> onPress)
    : canvas_(canvas), pointers_(pointers), onPress_(std::move(onPress)) {
  const int w = canvas.PixelWidth();
  const int h = canvas.PixelHeight();
  // Painted in the bitmap's own order: the canvas's pixels are the bitmap.
  canvas.SetPixelOrder(DibOrder);
  // Room for a region of the most rectangles a frame can report, so that no frame allocates.
  region_.reserve(sizeof(RGNDATAHEADER) + canvas.MostDamageRects() * sizeof(RECT));
  info_.bmiHeader.biSize = sizeof info_.bmiHeader;
  info_.bmiHeader.biWidth = w;
  info_.bmiHeader.biHeight = -h;  // negative: rows top down, as the canvas holds them
  info_.bmiHeader.biPlanes = 1;
  info_.bmiHeader.biBitCount = 32;
  info_.bmiHeader.biCompression = BI_RGB;

  RegisterBlackWindowClass(instance, ClassName, &ObjectWindowProcedure<SaverWindow>);
  // A tool window has no task-bar button; topmost keeps it over the task bar and every other
  // window, which is what covering the screen means here.
  hwnd_ = CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, ClassName, L"Vornel", WS_POPUP, x, y, w, h,
                          nullptr, nullptr, instance, this);
  // Without it the saver would run on with nothing to show and no click to end it.
  if (hwnd_ == nullptr) throw WindowError("the screen saver's window", GetLastError());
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
  // Only what changed since the last showing is sent: most of a frame's pixels are the
  // background they already were. The first showing (and a new background) reports the whole
  // surface.
  const std::vector<render::Rect>& damage = canvas_.TakeDamage();
  // The canvas keeps the size it was made with; the window was made with that size too.
  if (damage.empty() || canvas_.PixelWidth() != info_.bmiHeader.biWidth ||
      canvas_.PixelHeight() != -info_.bmiHeader.biHeight) {
    return;
  }

  // The whole bitmap, clipped to the changed rectangles: the same call as a full repaint, so
  // nothing depends on how a top-down bitmap's partial rows are addressed.
  region_.resize(sizeof(RGNDATAHEADER) + damage.size() * sizeof(RECT));
  auto* data = reinterpret_cast<RGNDATA*>(region_.data());
  data->rdh.dwSize = sizeof(RGNDATAHEADER);
  data->rdh.iType = RDH_RECTANGLES;
  data->rdh.nCount = static_cast<DWORD>(damage.size());
  data->rdh.nRgnSize = static_cast<DWORD>(damage.size() * sizeof(RECT));
  data->rdh.rcBound = RECT{0, 0, canvas_.PixelWidth(), canvas_.PixelHeight()};
  auto* rects = reinterpret_cast<RECT*>(data->Buffer);
  for (std::size_t i = 0; i < damage.size(); ++i) {
    const render::Rect& r = damage[i];
    rects[i] = RECT{r.X, r.Y, r.X + r.W, r.Y + r.H};
  }
  HDC dc = GetDC(hwnd_);
  if (dc == nullptr) {
    // The damage is taken already, so this showing is lost: the whole window is marked for the
    // next WM_PAINT, which shows the whole picture rather than leaving these rectangles stale.
    InvalidateRect(hwnd_, nullptr, FALSE);
    return;
  }
  HRGN clip = ExtCreateRegion(nullptr, static_cast<DWORD>(region_.size()), data);
  // Without a region (out of resources) the whole bitmap goes, which is still the picture.
  if (clip != nullptr) SelectClipRgn(dc, clip);
  Paint(dc);
  ReleaseDC(hwnd_, dc);
  if (clip != nullptr) DeleteObject(clip);
}

void SaverWindow::Paint(HDC dc) const {
  SetDIBitsToDevice(dc, 0, 0, static_cast<DWORD>(info_.bmiHeader.biWidth),
                    static_cast<DWORD>(-info_.bmiHeader.biHeight), 0, 0, 0,
                    static_cast<UINT>(-info_.bmiHeader.biHeight), canvas_.Pixels().data(), &info_,
                    DIB_RGB_COLORS);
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
    default:
      break;
  }
  // Any button pressed over the window is a click, as on the other platforms; only a click
  // ends the saver.
  LRESULT result = 0;
  if (HandleSaverInput(message, lParam, pointers_, onPress_, result)) return result;
  return DefWindowProcW(hwnd_, message, wParam, lParam);
}

}  // namespace platform::win32
