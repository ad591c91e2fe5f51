#pragma once
// What the saver's own windows share: requests to an EWMH window manager, and the input rule.

#include <functional>

#include <FL/Enumerations.H>
#include <FL/Fl_Window.H>
#include <FL/x.H>

namespace platform::fltk {

/// Asks the window manager to add one or two _NET_WM_STATE atoms to a mapped window. Without a
/// window manager nobody reads the request.
void RequestWmState(Window xid, const char* first, const char* second);

/// True when a window manager that follows EWMH runs on the display (fl_open_display first).
bool WindowManagerSupportsEwmh();

/// Maps one of the saver's borderless windows over its monitor: full screen, above the rest and
/// off the task bar and pager where an EWMH window manager honours it, with the given pointer.
/// Without such a window manager FLTK's full screen would grab the keyboard and leave the
/// window unmanaged, so the window keeps just its monitor's rectangle.
void ShowOverMonitor(Fl_Window& window, Fl_Cursor pointer);

/// The saver windows' input rule for an FLTK event: a click runs onPush; key presses, pointer
/// moves, the wheel and focus changes are taken and dropped, so none reaches FLTK's defaults
/// (Escape would close the window). False for every other event, which FLTK handles.
bool TakeSaverInput(int event, const std::function<void()>& onPush);

}  // namespace platform::fltk
