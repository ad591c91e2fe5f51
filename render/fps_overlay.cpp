#include "render/fps_overlay.h"

#include <algorithm>
#include <cmath>

namespace render {
namespace {

// A 5 x 7 font with only what the box writes: the digits, the letters of its two labels, and
// the colon, point, percent sign and dash.
struct GlyphEntry {
  char C;
  std::array<std::uint8_t, 7> Rows;
};

constexpr GlyphEntry Font[] = {
    {'0', {0b01110, 0b10001, 0b10011, 0b10101, 0b11001, 0b10001, 0b01110}},
    {'1', {0b00100, 0b01100, 0b00100, 0b00100, 0b00100, 0b00100, 0b01110}},
    {'2', {0b01110, 0b10001, 0b00001, 0b00010, 0b00100, 0b01000, 0b11111}},
    {'3', {0b11111, 0b00010, 0b00100, 0b00010, 0b00001, 0b10001, 0b01110}},
    {'4', {0b00010, 0b00110, 0b01010, 0b10010, 0b11111, 0b00010, 0b00010}},
    {'5', {0b11111, 0b10000, 0b11110, 0b00001, 0b00001, 0b10001, 0b01110}},
    {'6', {0b00110, 0b01000, 0b10000, 0b11110, 0b10001, 0b10001, 0b01110}},
    {'7', {0b11111, 0b00001, 0b00010, 0b00100, 0b01000, 0b01000, 0b01000}},
    {'8', {0b01110, 0b10001, 0b10001, 0b01110, 0b10001, 0b10001, 0b01110}},
    {'9', {0b01110, 0b10001, 0b10001, 0b01111, 0b00001, 0b00010, 0b01100}},
    {'F', {0b11111, 0b10000, 0b10000, 0b11110, 0b10000, 0b10000, 0b10000}},
    {'P', {0b11110, 0b10001, 0b10001, 0b11110, 0b10000, 0b10000, 0b10000}},
    {'S', {0b01111, 0b10000, 0b10000, 0b01110, 0b00001, 0b00001, 0b11110}},
    {'C', {0b01110, 0b10001, 0b10000, 0b10000, 0b10000, 0b10001, 0b01110}},
    {'U', {0b10001, 0b10001, 0b10001, 0b10001, 0b10001, 0b10001, 0b01110}},
    {':', {0b00000, 0b01100, 0b01100, 0b00000, 0b01100, 0b01100, 0b00000}},
    {'.', {0b00000, 0b00000, 0b00000, 0b00000, 0b00000, 0b01100, 0b01100}},
    {'%', {0b11000, 0b11001, 0b00010, 0b00100, 0b01000, 0b10011, 0b00011}},
    {'-', {0b00000, 0b00000, 0b00000, 0b11111, 0b00000, 0b00000, 0b00000}},
    {' ', {0, 0, 0, 0, 0, 0, 0}},
};

// The box is as wide as this many characters at least, so that it does not jump as the
// figures change width ("FPS: 100.0" and "CPU: 1500%" fit).
constexpr std::size_t MinBoxChars = 10;

}  // namespace

void CountFrame(FrameRateMeter& m, float now, double cpuSeconds) {
  if (!m.Started) {
    m.Started = true;
    m.SpanStart = now;
    m.CpuAtStart = cpuSeconds;
    m.Frames = 0;
    return;
  }
  ++m.Frames;
  // Timer goes back to 0 at midnight; a span that crosses it is a day shorter on the dial.
  double elapsed = static_cast<double>(now) - m.SpanStart;
  if (elapsed < 0) elapsed += 86400.0;
  if (elapsed < 1.0) return;
  m.FramesPerSecond = m.Frames / elapsed;
  // A clock that cannot be read reports 0 throughout, which gives 0 here, never less.
  m.CoreShare = std::max(0.0, (cpuSeconds - m.CpuAtStart) / elapsed);
  m.Measured = true;
  m.SpanStart = now;
  m.CpuAtStart = cpuSeconds;
  m.Frames = 0;
}

std::array<std::string, 2> FpsText(const FrameRateMeter& m) {
  if (!m.Measured) return {"FPS: --.-", "CPU: --%"};
  // Whole numbers only, so no locale can turn the point into a comma the font does not have.
  const long long tenths = std::llround(m.FramesPerSecond * 10);
  const long long percent = std::llround(m.CoreShare * 100);
  return {"FPS: " + std::to_string(tenths / 10) + "." + std::to_string(tenths % 10),
          "CPU: " + std::to_string(percent) + "%"};
}

const std::array<std::uint8_t, 7>* Glyph(char c) {
  for (const GlyphEntry& g : Font) {
    if (g.C == c) return &g.Rows;
  }
  return nullptr;
}

int FpsCellSize(int pixelWidth, int pixelHeight) {
  // 3 pixels a cell on a full-HD screen (digits 21 pixels high, like 16-point text), 2 on a
  // 1024 x 768 one, 1 in XScreenSaver's small preview, where the box must not hide the scene.
  return std::max(1, std::min(pixelWidth, pixelHeight) / 360);
}

Rect FpsBox(int pixelWidth, int pixelHeight, const std::array<std::string, 2>& text) {
  const int cell = FpsCellSize(pixelWidth, pixelHeight);
  const std::size_t chars = std::max({MinBoxChars, text[0].size(), text[1].size()});
  const int w = (2 * BoxMargin + static_cast<int>(chars) * CharAdvance - 1) * cell;
  const int h = (2 * BoxMargin + LineAdvance + GlyphRows) * cell;
  // The bottom left corner, where every XScreenSaver hack puts its frame rate: a user who
  // ticks "Show frame rate" looks there. Placed in pixels from the picture's edges, so the
  // camera's scale cannot move it.
  return {BoxMargin * cell, pixelHeight - BoxMargin * cell - h, w, h};
}

void DrawFpsOverlay(Canvas& window, const FrameRateMeter& m) {
  const std::array<std::string, 2> text = FpsText(m);
  const int cell = FpsCellSize(window.PixelWidth(), window.PixelHeight());
  const Rect box = FpsBox(window.PixelWidth(), window.PixelHeight(), text);
  // Opaque, so the figures stay readable over particles and over the white of a run's end.
  window.FillRect(box, FpsBoxColour);
  for (std::size_t line = 0; line < text.size(); ++line) {
    const int top = box.Y + (BoxMargin + static_cast<int>(line) * LineAdvance) * cell;
    for (std::size_t i = 0; i < text[line].size(); ++i) {
      const auto* rows = Glyph(text[line][i]);
      if (rows == nullptr) continue;
      const int left = box.X + (BoxMargin + static_cast<int>(i) * CharAdvance) * cell;
      for (int r = 0; r < GlyphRows; ++r) {
        // Each run of lit cells in a row is one rectangle.
        for (int c = 0; c < GlyphColumns;) {
          const auto lit = [&](int col) { return ((*rows)[r] >> (GlyphColumns - 1 - col)) & 1; };
          if (!lit(c)) {
            ++c;
            continue;
          }
          int end = c;
          while (end < GlyphColumns && lit(end)) ++end;
          window.FillRect({left + c * cell, top + r * cell, (end - c) * cell, cell}, FpsTextColour);
          c = end;
        }
      }
    }
  }
}

}  // namespace render
