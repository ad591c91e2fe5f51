#pragma once
// The application icon on X11: every window the saver maps (the saver window, the covers, the
// settings dialog, the message boxes) carries it as _NET_WM_ICON, for the window manager's
// title bar, task bar and window switcher. The pixels are drawn at build time by the generator
// from the icon's description (render/icon_picture.cpp): the same image as Vornel.scr's icon, and
// nothing drawn at each start of a program that XScreenSaver starts at every blanking.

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
