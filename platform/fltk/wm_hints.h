#pragma once
// Requests to an EWMH window manager that the saver's own windows share.

#include <FL/x.H>

namespace platform::fltk {

/// Asks the window manager to add one or two _NET_WM_STATE atoms to a mapped window. Without a
/// window manager nobody reads the request.
void RequestWmState(Window xid, const char* first, const char* second);

/// True when a window manager that follows EWMH runs on the display (fl_open_display first).
bool WindowManagerSupportsEwmh();

}  // namespace platform::fltk
