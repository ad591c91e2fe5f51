#pragma once
// The application icon on X11, as _NET_WM_ICON on every window the saver maps. Its pixels are
// drawn at build time from render/icon_picture.cpp, as Vornel.scr's icon is, so that nothing is
// drawn at each start of a program that XScreenSaver starts at every blanking.

namespace platform::fltk {

/// One size of the icon: side x side pixels, rows top down, red, green, blue and alpha each.
struct AppIconPixels {
  int Side;
  const unsigned char* Rgba;
};

/// Every size of the icon, smallest first (generated source).
extern const AppIconPixels AppIconImages[];
extern const int AppIconImageCount;

/// Makes the icon the default of every FLTK window shown from now on. A host's window is not
/// an FLTK window, and keeps its own.
void UseAppIcon();

}  // namespace platform::fltk
