#pragma once
// Twips, pixels and the timer's seconds: the conversions of the Win32 run time, without any
// Windows call, so that they can be tested as plain arithmetic.

#include <cstdint>

#include "platform/services.h"

namespace platform::win32 {

/// A twip is 1/1440 inch: 15 per pixel at 96 dots per inch, 12 at 120, 10 at 144.
float TwipsPerPixel(int dpi);

/// A length or position in twips as whole pixels at dpi, to the nearest pixel (ties to even).
int PixelsFromTwips(int twips, int dpi);

/// Screen.Width and Screen.Height of a screen of that many pixels at dpi.
ScreenMetrics ScreenInTwips(int pixelWidth, int pixelHeight, int dpi);

/// Timer from a local FILETIME value (100-ns units since 1601-01-01 00:00 local time, which
/// was a midnight): the seconds since that day's midnight, rounded to single precision.
float SecondsSinceMidnight(std::uint64_t localFileTime);

/// The font height in pixels for a size in hundredths of a point at dpi (8.25 pt: 825).
int FontPixels(int hundredthsOfPoint, int dpi);

}  // namespace platform::win32
