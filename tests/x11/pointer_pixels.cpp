// pointer_pixels: how many pixels of the pointer now shown are not fully transparent. Built on
// first use by the end-to-end tests' libraries.

#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>
#include <cstdio>
int main() {
  Display* d = XOpenDisplay(nullptr);
  if (d == nullptr) return 2;
  XFixesCursorImage* image = XFixesGetCursorImage(d);
  if (image == nullptr) return 3;
  int visible = 0;
  for (int i = 0; i < image->width * image->height; ++i) visible += (image->pixels[i] >> 24) != 0;
  std::printf("%d\n", visible);
  XFree(image);
  XCloseDisplay(d);
  return 0;
}
