#pragma once
// <windows.h> for the Win32 backend, less its RGB macro: the program's own RGB (the canvas's
// colour rule, which counts components above 255 as 255) has that name, and the macro would
// rewrite every mention of it.

#include <windows.h>

#undef RGB

namespace platform::win32 {

/// The window procedure of a window that a C++ object owns: the object comes with the creation
/// (CreateWindowEx's last argument), so that no message finds the window without it, and every
/// message then goes to its Handle. T keeps the window in hwnd_ and befriends this function.
template <class T>
LRESULT CALLBACK ObjectWindowProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    auto* created = static_cast<T*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
    created->hwnd_ = hwnd;
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(created));
  }
  auto* self = reinterpret_cast<T*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (self == nullptr) return DefWindowProcW(hwnd, message, wParam, lParam);
  return self->Handle(message, wParam, lParam);
}

}  // namespace platform::win32
