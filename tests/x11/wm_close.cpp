// wm_close WINDOW: asks the window to close as a window manager's close box does: a
// WM_DELETE_WINDOW message. Built on first use by the end-to-end tests' libraries.

#include <X11/Xlib.h>
#include <cstdlib>
int main(int argc, char** argv) {
  Display* d = XOpenDisplay(nullptr);
  if (d == nullptr || argc < 2) return 2;
  const Window w = std::strtoul(argv[1], nullptr, 0);
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = w;
  e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
  e.xclient.data.l[1] = CurrentTime;
  XSendEvent(d, w, False, NoEventMask, &e);
  XCloseDisplay(d);
  return 0;
}
