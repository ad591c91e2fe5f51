#pragma once
// Twips, the layout unit of the settings dialog, on a screen of 96 dots per inch.

namespace platform::fltk {

/// Twips to pixels at 15 twips per pixel, half to even.
int TwipsToPixels(int twips);

}  // namespace platform::fltk
