#pragma once
// The frame-rate box of --fps: how many frames the run draws a second and how much of a
// processor core it uses, in a corner of the picture, as XScreenSaver's hacks show theirs.

#include <array>
#include <cstdint>
#include <string>

#include "render/canvas.h"

namespace render {

/// What the counter has measured: frames and processor time over spans of at least one second
/// of the run time's Timer.
struct FrameRateMeter {
  bool Started = false;        ///< the first frame has been counted and opened a span
  float SpanStart = 0;         ///< Timer (seconds since midnight) at the span's opening frame
  double CpuAtStart = 0;       ///< the process's processor seconds at that frame
  int Frames = 0;              ///< frames drawn since the span opened
  bool Measured = false;       ///< a whole span has ended, so the two figures below hold
  double FramesPerSecond = 0;  ///< frames of the last whole span per second
  double CoreShare = 0;        ///< processor seconds per second of that span: 1 is a core busy
};

/// Counts a frame drawn when Timer read now and the process had used cpuSeconds of processor
/// time. Once a second or more has passed since the span opened, the span's figures replace
/// the shown ones and this frame opens the next span. Timer is a single: late in the day it
/// moves in steps of 1/128 s, under 1 % of a span. The fade-out between two runs draws no
/// frame, so the span that holds it shows that second's lower rate.
void CountFrame(FrameRateMeter& m, float now, double cpuSeconds);

/// The box's two lines: "FPS: 99.7" (one decimal) and "CPU: 12%" (whole percent of one
/// core; above 100 when the gravity workers keep more than one core busy). Dashes stand for
/// the figures until the first span has ended.
std::array<std::string, 2> FpsText(const FrameRateMeter& m);

/// Rows of the font's glyph for a character, top row first, bit 4 the leftmost of five
/// columns; nullptr for a character the font does not have.
const std::array<std::uint8_t, 7>* Glyph(char c);

/// Glyph cells are 5 x 7; a character advances 6 cells, a line 9, and the box has a margin
/// of 2 cells round the text and lies 2 cells from the picture's edges.
inline constexpr int GlyphColumns = 5;
inline constexpr int GlyphRows = 7;
inline constexpr int CharAdvance = 6;
inline constexpr int LineAdvance = 9;
inline constexpr int BoxMargin = 2;

/// Pixels per font cell for a picture of this size.
int FpsCellSize(int pixelWidth, int pixelHeight);

/// The box, in pixels of a picture of this size, for these lines of text.
Rect FpsBox(int pixelWidth, int pixelHeight, const std::array<std::string, 2>& text);

/// Paints the box and its text over the frame just drawn, in pixels whatever the window's
/// scale; the next frame's Cls clears it.
void DrawFpsOverlay(Canvas& window, const FrameRateMeter& m);

/// The box's colours: the text, and the ground under it.
inline constexpr Colour FpsTextColour = 0xFFFFFF;
inline constexpr Colour FpsBoxColour = 0x000000;

}  // namespace render
