#pragma once
// Screen.MousePointer on Win32: the cursor each window of the program shows.

#include "platform/win32/windows_api.h"

#include <functional>

namespace platform::win32 {

/// The cursors of the program and whether the hourglass is up. Every window answers
/// WM_SETCURSOR from here, so the hourglass covers them all.
struct Pointers {
  HCURSOR Blank = nullptr;  ///< the saver window's own, fully transparent
  HCURSOR Wait = nullptr;   ///< the system's wait cursor, the hourglass
  bool Hourglass = false;   ///< Screen.MousePointer 11

  /// Sets the cursor for a WM_SETCURSOR over a window whose own cursor is own (nullptr: the
  /// window class's). Returns true when it set one, false to leave it to DefWindowProc.
  bool Apply(HCURSOR own) const {
    const HCURSOR cursor = Hourglass ? Wait : own;
    if (cursor == nullptr) return false;
    SetCursor(cursor);
    return true;
  }
};

/// The transparent pointer from the icon resource that the build makes, as a cursor with its
/// hot spot at the top left. Nothing when the resource cannot be loaded.
HCURSOR LoadBlankPointer(HINSTANCE instance);

/// Registers, once per process, the window class name with the procedure and a black
/// background brush, as the saver window and the covers of the other monitors use it.
void RegisterBlackWindowClass(HINSTANCE instance, const wchar_t* name, WNDPROC procedure);

/// What the saver window and the covers of the other monitors do alike: the blank pointer over
/// them (or the hourglass), onPress for any mouse button pressed over them, and no close on
/// Alt+F4 or any other request, since only a click ends the saver. True, with the window
/// procedure's result, for a message handled here; false for one to handle otherwise.
bool HandleSaverInput(UINT message, LPARAM lParam, const Pointers& pointers,
                      const std::function<void()>& onPress, LRESULT& result);

}  // namespace platform::win32
