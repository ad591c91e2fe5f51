// The frame-rate box: its figures over a scripted clock, its font, and what it paints where,
// read back from the pixels.

#include "render/fps_overlay.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace render {
namespace {

// ---- The figures ----------------------------------------------------------------------

struct ClockCase {
  const char* name;
  float start;       // Timer at the first frame
  float step;        // seconds between frames
  double cpuPerSec;  // processor seconds per second
  int frames;        // frames counted, the first included
  std::array<std::string, 2> expected;
};

void PrintTo(const ClockCase& c, std::ostream* os) { *os << c.name; }

class FrameRateClock : public ::testing::TestWithParam<ClockCase> {};

TEST_P(FrameRateClock, ShowsTheFiguresOfTheLastWholeSecond) {
  const ClockCase& c = GetParam();
  FrameRateMeter m;
  for (int i = 0; i < c.frames; ++i) {
    // Formed in double and wrapped at midnight as the run time's Timer is.
    double t = static_cast<double>(c.start) + static_cast<double>(c.step) * i;
    if (t >= 86400.0) t -= 86400.0;
    CountFrame(m, static_cast<float>(t), c.cpuPerSec * c.step * i);
  }
  EXPECT_EQ(FpsText(m), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FrameRateClock,
    ::testing::Values(
        // At 100 frames a second the first second ends with the 101st frame: until then the
        // box has no figure to show.
        ClockCase{"FirstSecondShowsDashes", 100.0f, 0.015625f, 0.25, 64,
                  {"FPS: --.-", "CPU: --%"}},
        ClockCase{"FirstWholeSecond", 100.0f, 0.015625f, 0.25, 65, {"FPS: 64.0", "CPU: 25%"}},
        // A second span's figure replaces the first's; the frames of the span under way (here
        // 10 of the third) do not count yet.
        ClockCase{"LaterSpansReplaceEarlier", 100.0f, 0.03125f, 1.5, 75, {"FPS: 32.0", "CPU: 150%"}},
        // Frames slower than one a second: each frame ends a span of its own length.
        ClockCase{"SlowerThanOneASecond", 100.0f, 1.25f, 0.5, 3, {"FPS: 0.8", "CPU: 50%"}},
        // Across midnight the timer goes back to 0: the span that crosses it is still a second.
        ClockCase{"AcrossMidnight", 86399.5f, 0.0078125f, 0.0625, 129, {"FPS: 128.0", "CPU: 6%"}},
        ClockCase{"AcrossMidnightSlow", 86399.75f, 0.5f, 1.0, 4, {"FPS: 2.0", "CPU: 100%"}},
        // A clock that cannot be read says 0 throughout.
        ClockCase{"NoProcessorClock", 500.0f, 0.0625f, 0.0, 17, {"FPS: 16.0", "CPU: 0%"}}),
    [](const ::testing::TestParamInfo<ClockCase>& info) { return std::string(info.param.name); });

TEST(FrameRateMeter, RoundsTheFiguresAndNeverShowsANegativeShare) {
  FrameRateMeter m;
  CountFrame(m, 10.0f, 5.0);
  CountFrame(m, 10.5f, 5.0);
  CountFrame(m, 11.0f, 5.0);
  CountFrame(m, 11.5f, 5.0);
  // The opening frame, then two in the second after it.
  EXPECT_EQ(FpsText(m)[0], "FPS: 2.0");
  m.FramesPerSecond = 59.96;
  m.CoreShare = 0.125;
  EXPECT_EQ(FpsText(m), (std::array<std::string, 2>{"FPS: 60.0", "CPU: 13%"}));
  // A processor clock that went backwards (a backend's fallback to 0 after a good reading).
  CountFrame(m, 13.0f, 1.0);
  EXPECT_EQ(FpsText(m)[1], "CPU: 0%");
}

// ---- The font -------------------------------------------------------------------------

TEST(FpsFont, EveryCharacterTheBoxWritesHasADistinctGlyph) {
  const std::string chars = "0123456789FPSCU:.%- ";
  for (char a : chars) {
    ASSERT_NE(Glyph(a), nullptr) << a;
    for (char b : chars) {
      if (a != b) {
        EXPECT_NE(*Glyph(a), *Glyph(b)) << a << " and " << b << " look the same";
      }
    }
    for (std::uint8_t row : *Glyph(a)) EXPECT_LT(row, 1 << GlyphColumns) << a;
  }
  for (char a : chars) {
    if (a != ' ') {
      EXPECT_NE(*Glyph(a), *Glyph(' ')) << a << " is blank";
    }
  }
  EXPECT_EQ(Glyph('x'), nullptr);
}

// ---- What is painted where ------------------------------------------------------------

// Reads the text back from the pixels: the character whose glyph matches the lit cells at
// each position of a line, '?' where none does.
std::string ReadLine(const render::Canvas& c, const render::Rect& box, int cell, int line, int chars) {
  std::string out;
  const std::string known = "0123456789FPSCU:.%- ";
  for (int i = 0; i < chars; ++i) {
    std::array<std::uint8_t, 7> rows{};
    const int left = box.X + (BoxMargin + i * CharAdvance) * cell;
    const int top = box.Y + (BoxMargin + line * LineAdvance) * cell;
    for (int r = 0; r < GlyphRows; ++r) {
      for (int col = 0; col < GlyphColumns; ++col) {
        // Every pixel of a cell must agree.
        const render::Colour first = c.Pixel(left + col * cell, top + r * cell);
        for (int dy = 0; dy < cell; ++dy) {
          for (int dx = 0; dx < cell; ++dx) {
            if (c.Pixel(left + col * cell + dx, top + r * cell + dy) != first) return out + "!";
          }
        }
        if (first == FpsTextColour) rows[r] = static_cast<std::uint8_t>(rows[r] | (1 << (GlyphColumns - 1 - col)));
        else if (first != FpsBoxColour) return out + "!";
      }
    }
    char found = '?';
    for (char k : known) {
      if (*Glyph(k) == rows) found = k;
    }
    out += found;
  }
  // Trailing spaces are the box's empty room.
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

struct PaintCase {
  const char* name;
  int width, height;
  int cell;  // the cell size the picture should get
  bool userScale;
};

void PrintTo(const PaintCase& c, std::ostream* os) { *os << c.name; }

class FpsPaint : public ::testing::TestWithParam<PaintCase> {};

TEST_P(FpsPaint, WritesTheFiguresInTheBottomLeftCornerAndTouchesNothingElse) {
  const PaintCase& pc = GetParam();
  render::Canvas c(pc.width, pc.height);
  c.SetBackColor(0x030303);
  // Particles everywhere, the corner too, with the saver's merge pen and, for the camera
  // modes, a user scale: neither may move or tint the box.
  c.SetMergePen(true);
  if (pc.userScale) {
    c.SetScaleLeft(-812.5f);
    c.SetScaleTop(140.25f);
    c.SetScaleWidth(3000.0f);
    c.SetScaleHeight(2250.0f);
  }
  c.SetDrawWidth(3);
  for (int i = 0; i < 4000; ++i) {
    const float x = c.ScaleLeft() + c.ScaleWidth() * static_cast<float>((i * 37) % 1000) / 1000.0f;
    const float y = c.ScaleTop() + c.ScaleHeight() * static_cast<float>((i * 91) % 997) / 997.0f;
    c.PSet(x, y, 0x4080C0u + static_cast<render::Colour>(i % 64));
  }
  const std::vector<render::Colour> before = c.Pixels();
  c.TakeDamage();

  FrameRateMeter m;
  m.Measured = true;
  m.FramesPerSecond = 84.96;
  m.CoreShare = 1.234;
  DrawFpsOverlay(c, m);

  const int cell = FpsCellSize(pc.width, pc.height);
  EXPECT_EQ(cell, pc.cell);
  const render::Rect box = FpsBox(pc.width, pc.height, FpsText(m));
  // In the bottom left corner, inside the picture, the same distance from both edges.
  EXPECT_EQ(box.X, BoxMargin * cell);
  EXPECT_EQ(box.Y + box.H, pc.height - BoxMargin * cell);
  EXPECT_LT(box.X + box.W, pc.width / 2);
  EXPECT_GT(box.Y, pc.height / 2);
  EXPECT_EQ(ReadLine(c, box, cell, 0, 10), "FPS: 85.0");
  EXPECT_EQ(ReadLine(c, box, cell, 1, 10), "CPU: 123%");

  int lit = 0;
  for (int y = 0; y < pc.height; ++y) {
    for (int x = 0; x < pc.width; ++x) {
      const bool inside = x >= box.X && x < box.X + box.W && y >= box.Y && y < box.Y + box.H;
      const render::Colour p = c.Pixel(x, y);
      if (!inside) {
        ASSERT_EQ(p, before[static_cast<std::size_t>(y) * pc.width + x]) << x << ", " << y;
      } else {
        ASSERT_TRUE(p == FpsTextColour || p == FpsBoxColour) << x << ", " << y;
        lit += p == FpsTextColour;
      }
    }
  }
  EXPECT_GT(lit, 0);

  // What a backend is told covers the box, and the next frame's clear leaves none of it.
  std::vector<std::uint8_t> damaged(before.size(), 0);
  for (const render::Rect& r : c.TakeDamage()) {
    for (int y = r.Y; y < r.Y + r.H; ++y) {
      for (int x = r.X; x < r.X + r.W; ++x) damaged[static_cast<std::size_t>(y) * pc.width + x] = 1;
    }
  }
  for (int y = box.Y; y < box.Y + box.H; ++y) {
    for (int x = box.X; x < box.X + box.W; ++x) {
      ASSERT_EQ(damaged[static_cast<std::size_t>(y) * pc.width + x], 1) << x << ", " << y;
    }
  }
  c.Cls();
  for (render::Colour p : c.Pixels()) ASSERT_EQ(p, 0x030303u);
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, FpsPaint,
    ::testing::Values(PaintCase{"FullHd", 1920, 1080, 3, false},
                      PaintCase{"FullHdStretched", 1920, 1080, 3, true},
                      PaintCase{"Xga", 1024, 768, 2, false},
                      PaintCase{"XscreensaverPreview", 400, 300, 1, true},
                      PaintCase{"UntiledSize", 333, 357, 1, false}),
    [](const ::testing::TestParamInfo<PaintCase>& info) { return std::string(info.param.name); });

TEST(FpsPaint, ATinyPictureGetsTheBoxClippedNotAFault) {
  render::Canvas c(20, 12);
  c.SetBackColor(0x808080);
  FrameRateMeter m;
  DrawFpsOverlay(c, m);
  // The part of the box inside the picture is drawn, its margin to the edges kept; what lies
  // beyond the picture is simply not drawn.
  EXPECT_EQ(c.Pixel(2, 9), FpsBoxColour);
  EXPECT_EQ(c.Pixel(19, 0), FpsBoxColour);
  EXPECT_EQ(c.Pixel(1, 9), 0x808080u);
  EXPECT_EQ(c.Pixel(2, 10), 0x808080u);
  render::Canvas empty(0, 0);
  DrawFpsOverlay(empty, m);
  EXPECT_TRUE(empty.Pixels().empty());
}

}  // namespace
}  // namespace render
