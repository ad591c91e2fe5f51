// What the canvas reports as changed, and its partial clear: random sequences of drawing
// operations against a full redraw of the same operations on a fresh canvas, and the
// rectangles a backend gets.

#include "platform/canvas.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

namespace platform {
namespace {

// A dot as it was asked for, with the state of the canvas that decides its pixels.
struct DotOp {
  float X, Y;
  Colour C;
  double Width;
  bool Merge;
  int Mode;
  float Left, Top, ScaleW, ScaleH;
};

// The image a canvas that clears everything would show: the background, then every dot drawn
// since the last clear, on a canvas that has never been cleared.
std::vector<Colour> FullRedraw(int w, int h, Colour back, const std::vector<DotOp>& dots) {
  Canvas c(w, h);
  c.SetBackColor(back);
  for (const DotOp& d : dots) {
    if (d.Mode == 3) {
      c.SetScaleMode(3);
    } else {
      c.SetScaleLeft(d.Left);
      c.SetScaleTop(d.Top);
      c.SetScaleWidth(d.ScaleW);
      c.SetScaleHeight(d.ScaleH);
    }
    c.SetDrawWidth(d.Width);
    c.SetMergePen(d.Merge);
    c.PSet(d.X, d.Y, d.C);
  }
  return c.Pixels();
}

// Shows damage the way a backend does: the previous picture with the damaged rectangles copied
// from the canvas. Checks that the rectangles lie inside and do not overlap.
void Present(Canvas& c, std::vector<Colour>& shown, int& shownWidth) {
  const int w = c.PixelWidth();
  const int h = c.PixelHeight();
  if (shownWidth != w || shown.size() != c.Pixels().size()) {
    // A resize: whatever was on the screen is stale, so leave something no canvas draws.
    shown.assign(c.Pixels().size(), 0xDEADBEEF);
    shownWidth = w;
  }
  std::vector<std::uint8_t> covered(shown.size(), 0);
  for (const Rect& r : c.TakeDamage()) {
    ASSERT_GE(r.X, 0);
    ASSERT_GE(r.Y, 0);
    ASSERT_GT(r.W, 0);
    ASSERT_GT(r.H, 0);
    ASSERT_LE(r.X + r.W, w);
    ASSERT_LE(r.Y + r.H, h);
    for (int y = r.Y; y < r.Y + r.H; ++y) {
      for (int x = r.X; x < r.X + r.W; ++x) {
        const std::size_t i = static_cast<std::size_t>(y) * w + x;
        ASSERT_EQ(covered[i], 0) << "rectangles overlap at " << x << ", " << y;
        covered[i] = 1;
        shown[i] = c.Pixels()[i];
      }
    }
  }
}

class CanvasDamageRandom : public ::testing::TestWithParam<unsigned> {};

TEST_P(CanvasDamageRandom, PartialClearsAndDamageMatchAFullRedrawAfterEveryStep) {
  std::mt19937 gen(GetParam());
  auto uniform = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(gen); };
  auto real = [&](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(gen); };
  // Sizes that are not whole tiles, and some smaller than one.
  int w = uniform(1, 150);
  int h = uniform(1, 120);
  Canvas c(w, h);
  std::vector<DotOp> sinceClear;
  std::vector<Colour> shown;
  int shownWidth = -1;
  // Few colours, so that SetBackColor sometimes sets the colour it already has.
  const Colour palette[] = {0, 0x030303, 0x808080, 0xFFFFFF, 0x2040C0, 0xE01020};
  auto colour = [&] { return uniform(0, 3) == 0 ? palette[uniform(0, 5)] : static_cast<Colour>(gen() & 0xFFFFFF); };
  const double widths[] = {1, 1, 2, 3, 4.5, 7, 15, 16, 17, 31, 33, 64, 65, 90, 300};

  for (int step = 0; step < 1500; ++step) {
    const int op = uniform(0, 99);
    if (op < 70) {
      DotOp d{};
      d.X = static_cast<float>(real(-40, w + 40));
      d.Y = static_cast<float>(real(-40, h + 40));
      d.C = colour();
      d.Width = widths[uniform(0, 14)];
      d.Merge = uniform(0, 3) != 0;
      c.SetDrawWidth(d.Width);
      c.SetMergePen(d.Merge);
      d.Mode = c.ScaleMode();
      d.Left = c.ScaleLeft();
      d.Top = c.ScaleTop();
      d.ScaleW = c.ScaleWidth();
      d.ScaleH = c.ScaleHeight();
      c.PSet(d.X, d.Y, d.C);
      sinceClear.push_back(d);
    } else if (op < 80) {
      c.Cls();
      sinceClear.clear();
    } else if (op < 84) {
      c.SetBackColor(colour());
      sinceClear.clear();
    } else if (op < 87) {
      // The stretch-to-fit camera: a user scale about the client area, or back to pixels.
      if (uniform(0, 2) == 0) {
        c.SetScaleMode(3);
      } else {
        c.SetScaleLeft(static_cast<float>(real(-50, 20)));
        c.SetScaleTop(static_cast<float>(real(-50, 20)));
        c.SetScaleWidth(static_cast<float>(real(100, 400)));
        c.SetScaleHeight(static_cast<float>(real(100, 300)));
      }
    } else if (op < 88) {
      if (uniform(0, 1) == 0) {
        w = uniform(1, 150);
        h = uniform(1, 120);
      }
      c.Resize(w, h);
      sinceClear.clear();
    } else {
      Present(c, shown, shownWidth);
      if (HasFatalFailure()) return;
      ASSERT_EQ(shown, c.Pixels()) << "the shown image misses a change, step " << step;
    }
    ASSERT_EQ(c.Pixels(), FullRedraw(w, h, c.BackColor(), sinceClear))
        << "step " << step << ", operation " << op << ", size " << w << " x " << h;
  }
}

INSTANTIATE_TEST_SUITE_P(Seeds, CanvasDamageRandom, ::testing::Range(1u, 13u));

// Damage in tiles: (x, y, w, h) of each reported rectangle.
std::vector<std::vector<int>> Rects(Canvas& c) {
  std::vector<std::vector<int>> out;
  for (const Rect& r : c.TakeDamage()) out.push_back({r.X, r.Y, r.W, r.H});
  return out;
}

using RectList = std::vector<std::vector<int>>;

TEST(CanvasDamage, ReportsOnlyTheTilesThatChangedAndForgetsThemOnceTaken) {
  Canvas c(100, 50);  // tiles of 16: 7 columns (the last 4 wide), 4 rows (the last 2 high)
  EXPECT_EQ(Rects(c), (RectList{{0, 0, 100, 50}})) << "a new canvas is shown whole";
  EXPECT_EQ(Rects(c), RectList{}) << "nothing changed since";

  c.PSet(20, 5, 0xFF);
  EXPECT_EQ(Rects(c), (RectList{{16, 0, 16, 16}}));
  // The clear changes the dot's tile back; the tiles nothing touched are not cleared or shown.
  c.Cls();
  EXPECT_EQ(Rects(c), (RectList{{16, 0, 16, 16}}));
  c.Cls();
  EXPECT_EQ(Rects(c), RectList{}) << "a second clear finds nothing drawn";

  // A dot across a row of tiles and the clipped corner: one rectangle each, cut at the edges.
  c.SetDrawWidth(4);
  c.PSet(40, 16, 0xFF);
  c.PSet(99.5f, 49.5f, 0xFF);
  EXPECT_EQ(Rects(c), (RectList{{32, 0, 16, 32}, {96, 48, 4, 2}}));

  // The same background again only clears; a new one changes every pixel.
  c.SetBackColor(0);
  EXPECT_EQ(Rects(c), (RectList{{32, 0, 16, 32}, {96, 48, 4, 2}}));
  c.SetBackColor(0x101010);
  EXPECT_EQ(Rects(c), (RectList{{0, 0, 100, 50}}));
  c.Resize(30, 20);
  EXPECT_EQ(Rects(c), (RectList{{0, 0, 30, 20}}));
  // Points outside leave no mark and no damage.
  c.SetDrawWidth(1);
  c.PSet(-5, 3, 0xFF);
  c.PSet(31, 3, 0xFF);
  EXPECT_EQ(Rects(c), RectList{});
}

TEST(CanvasDamage, RunsOfTilesBecomeRectanglesThatGrowDownwardsOnlyWhenTheirColumnsMatch) {
  // 130 tiles a row: runs that cross from one 64-bit word of the bitmap into the next. Row 0:
  // tiles 0-1 and 60-70. Row 1: tiles 0-1 again, which lengthens that rectangle, and 60-69,
  // other columns, so a rectangle of its own. Row 2: the last tile only.
  Canvas wide(16 * 130, 48);
  wide.TakeDamage();
  for (int t : {0, 1}) wide.PSet(static_cast<float>(t * 16 + 3), 2, 1);
  for (int t = 60; t <= 70; ++t) wide.PSet(static_cast<float>(t * 16 + 3), 2, 1);
  for (int t : {0, 1}) wide.PSet(static_cast<float>(t * 16 + 3), 20, 1);
  for (int t = 60; t <= 69; ++t) wide.PSet(static_cast<float>(t * 16 + 3), 20, 1);
  wide.PSet(129 * 16 + 15, 40, 1);  // the last tile of the last row
  EXPECT_EQ(Rects(wide), (RectList{{960, 0, 176, 16}, {0, 0, 32, 32}, {960, 16, 160, 16},
                                   {2064, 32, 16, 16}}));
}

TEST(CanvasDamage, AnEmptyCanvasReportsNothing) {
  Canvas c;
  EXPECT_EQ(Rects(c), RectList{});
  c.Cls();
  c.SetBackColor(0xFF);
  c.PSet(0, 0, 0xFF);
  EXPECT_EQ(Rects(c), RectList{});
}

}  // namespace
}  // namespace platform
