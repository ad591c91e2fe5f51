#include "platform/fltk/wm_hints.h"

#include <FL/Fl.H>

namespace platform::fltk {
namespace {

// The EWMH check: the root names a window of the window manager that names itself again.
Window SupportingWmWindow(Display* display, Window window) {
  const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  Window found = None;
  if (XGetWindowProperty(display, window, check, 0, 1, False, XA_WINDOW, &type, &format, &count,
                         &after, &data) == Success &&
      type == XA_WINDOW && format == 32 && count == 1) {
    found = *reinterpret_cast<Window*>(data);
  }
  if (data) XFree(data);
  return found;
}

}  // namespace

// EWMH: a mapped window asks for a state change with a client message to the root window.
// Sent right after the map request, it reaches the window manager after the map, so the window
// is already managed when the request is read. Without a window manager nobody reads it.
void RequestWmState(Window xid, const char* first, const char* second) {
  Display* display = fl_display;
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = xid;
  event.xclient.message_type = XInternAtom(display, "_NET_WM_STATE", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = 1;  // _NET_WM_STATE_ADD
  event.xclient.data.l[1] = static_cast<long>(XInternAtom(display, first, False));
  event.xclient.data.l[2] = second ? static_cast<long>(XInternAtom(display, second, False)) : 0;
  event.xclient.data.l[3] = 1;  // the request comes from an application
  XSendEvent(display, RootWindow(display, fl_screen), False,
             SubstructureRedirectMask | SubstructureNotifyMask, &event);
}

bool WindowManagerSupportsEwmh() {
  Display* display = fl_display;
  const Window wm = SupportingWmWindow(display, RootWindow(display, fl_screen));
  return wm != None && SupportingWmWindow(display, wm) == wm;
}

void ShowOverMonitor(Fl_Window& window, Fl_Cursor pointer) {
  fl_open_display();
  // Set before the window is mapped, FLTK puts _NET_WM_STATE_FULLSCREEN on it, on the monitor
  // that holds it.
  if (WindowManagerSupportsEwmh()) window.fullscreen();
  window.show();
  RequestWmState(fl_xid(&window), "_NET_WM_STATE_ABOVE", "_NET_WM_STATE_SKIP_TASKBAR");
  RequestWmState(fl_xid(&window), "_NET_WM_STATE_SKIP_PAGER", nullptr);
  window.cursor(pointer);
}

bool TakeSaverInput(int event, const std::function<void()>& onPush) {
  switch (event) {
    case FL_PUSH:
      onPush();
      return true;
    case FL_RELEASE:
    case FL_DRAG:
    case FL_MOVE:
    case FL_MOUSEWHEEL:
    case FL_KEYBOARD:
    case FL_KEYUP:
    case FL_SHORTCUT:
    case FL_FOCUS:
    case FL_UNFOCUS:
      return true;
    default:
      return false;
  }
}

}  // namespace platform::fltk
