#include "platform/win32/pointers.h"

#include "platform/win32/resource_ids.h"

namespace platform::win32 {

HCURSOR LoadBlankPointer(HINSTANCE instance) {
  // The resource is an icon file (that is the image's description); a cursor is made from it
  // with its hot spot at the top left, which for an invisible pointer changes nothing visible.
  auto icon = static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(VORNEL_IDI_BLANK_POINTER), IMAGE_ICON,
                                            32, 32, LR_DEFAULTCOLOR));
  if (icon == nullptr) return nullptr;
  ICONINFO info{};
  HCURSOR cursor = nullptr;
  if (GetIconInfo(icon, &info)) {
    info.fIcon = FALSE;
    info.xHotspot = 0;
    info.yHotspot = 0;
    cursor = CreateIconIndirect(&info);
    if (info.hbmMask != nullptr) DeleteObject(info.hbmMask);
    if (info.hbmColor != nullptr) DeleteObject(info.hbmColor);
  }
  DestroyIcon(icon);
  return cursor;
}

void RegisterBlackWindowClass(HINSTANCE instance, const wchar_t* name, WNDPROC procedure) {
  WNDCLASSEXW wc{};
  if (GetClassInfoExW(instance, name, &wc)) return;
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = procedure;
  wc.hInstance = instance;
  // The class's brush paints the whole window black: a cover has nothing else to draw, and
  // the saver window's bitmap covers it.
  wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  wc.lpszClassName = name;
  RegisterClassExW(&wc);
}

bool HandleSaverInput(UINT message, LPARAM lParam, const Pointers& pointers,
                      const std::function<void()>& onPress, LRESULT& result) {
  switch (message) {
    case WM_SETCURSOR:
      if (LOWORD(lParam) == HTCLIENT && pointers.Apply(pointers.Blank)) {
        result = TRUE;
        return true;
      }
      return false;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_XBUTTONDOWN:
      onPress();
      result = 0;
      return true;
    case WM_CLOSE:
      result = 0;
      return true;
    default:
      return false;
  }
}

}  // namespace platform::win32
