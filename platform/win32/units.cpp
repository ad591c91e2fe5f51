#include "platform/win32/units.h"

#include "sim/numeric.h"

namespace platform::win32 {
namespace {

constexpr double TwipsPerInch = 1440.0;
constexpr std::uint64_t TicksPerSecond = 10'000'000;
constexpr std::uint64_t TicksPerDay = 86'400 * TicksPerSecond;

}  // namespace

float TwipsPerPixel(int dpi) { return sim::Sng(TwipsPerInch / dpi); }

int PixelsFromTwips(int twips, int dpi) {
  return static_cast<int>(sim::RoundHalfEven(static_cast<double>(twips) * dpi / TwipsPerInch));
}

ScreenMetrics ScreenInTwips(int pixelWidth, int pixelHeight, int dpi) {
  ScreenMetrics m;
  m.TwipsPerPixelX = TwipsPerPixel(dpi);
  m.TwipsPerPixelY = m.TwipsPerPixelX;
  // In double, then rounded once: at the usual 96, 120, 144 and 192 dots per inch the twips
  // per pixel are exact, and so Width / TwipsPerPixelX gives back the pixels exactly.
  m.Width = sim::Sng(static_cast<double>(pixelWidth) * (TwipsPerInch / dpi));
  m.Height = sim::Sng(static_cast<double>(pixelHeight) * (TwipsPerInch / dpi));
  return m;
}

float SecondsSinceMidnight(std::uint64_t localFileTime) {
  const std::uint64_t ticks = localFileTime % TicksPerDay;
  return sim::Sng(static_cast<double>(ticks) / static_cast<double>(TicksPerSecond));
}

int FontPixels(int hundredthsOfPoint, int dpi) {
  // Points are 1/72 inch; the nearest whole pixel.
  return static_cast<int>(sim::RoundHalfEven(static_cast<double>(hundredthsOfPoint) * dpi / 7200.0));
}

}  // namespace platform::win32
