// host_window X Y W H: maps a plain blue window, as a host's would be, prints its id once it is
// shown, and lives until killed. Built on first use by the end-to-end tests' libraries.

#include <X11/Xlib.h>
#include <cstdio>
#include <cstdlib>
int main(int argc, char** argv) {
  Display* d = XOpenDisplay(nullptr);
  if (d == nullptr || argc < 5) return 2;
  const int s = DefaultScreen(d);
  const Window w = XCreateSimpleWindow(d, RootWindow(d, s), std::atoi(argv[1]), std::atoi(argv[2]),
                                       std::atoi(argv[3]), std::atoi(argv[4]), 0, 0, 0x0000FF);
  XSelectInput(d, w, ExposureMask);
  XMapWindow(d, w);
  XEvent e;
  do XNextEvent(d, &e); while (e.type != Expose);
  std::printf("0x%lx\n", w);
  std::fflush(stdout);
  for (;;) XNextEvent(d, &e);
}
