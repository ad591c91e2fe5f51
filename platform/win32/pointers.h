#pragma once
// Screen.MousePointer on Win32: the cursor each window of the program shows.

#include "platform/win32/windows_api.h"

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

}  // namespace platform::win32
