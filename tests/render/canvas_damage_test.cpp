// What the canvas reports as changed, and its partial clear: random sequences of drawing
// operations against a full redraw of the same operations on a fresh canvas, and the
// rectangles a backend gets.

#include "render/canvas.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace render {
namespace {

// A dot as it was asked for, with the state of the canvas that decides its pixels; or, with
// Fill set, a filled rectangle of pixels, which neither the scale nor the pen moves.
struct DotOp {
  float X, Y;
  Colour C;
  double Width;
  bool Merge;
  int Mode;
  float Left, Top, ScaleW, ScaleH;
  bool Fill = false;
  Rect R{};
};

// The image a canvas that clears everything would show: the background, then every dot drawn
// since the last clear, on a canvas that has never been cleared.
std::vector<Colour> FullRedraw(int w, int h, Colour back, const std::vector<DotOp>& dots) {
  Canvas c(w, h);
  c.SetBackColor(back);
  for (const DotOp& d : dots) {
    if (d.Fill) {
      c.FillRect(d.R, d.C);
      continue;
    }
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

// The pixels of the whole tiles, clipped to the client area, that a dot's box reaches: the
// tiles its drawing changes. The box is placed as the dot rule places it.
void MarkDotTiles(const DotOp& d, int width, int w, int h, std::vector<std::uint8_t>& mask) {
  if (d.Fill) {
    const int x0 = std::max(d.R.X, 0), x1 = std::min(d.R.X + d.R.W, w) - 1;
    const int y0 = std::max(d.R.Y, 0), y1 = std::min(d.R.Y + d.R.H, h) - 1;
    if (x0 > x1 || y0 > y1) return;
    for (int y = y0 / Canvas::TileSize * Canvas::TileSize; y < std::min((y1 / Canvas::TileSize + 1) * Canvas::TileSize, h); ++y) {
      for (int x = x0 / Canvas::TileSize * Canvas::TileSize; x < std::min((x1 / Canvas::TileSize + 1) * Canvas::TileSize, w); ++x) {
        mask[static_cast<std::size_t>(y) * w + x] = 1;
      }
    }
    return;
  }
  const double px = (static_cast<double>(d.X) - d.Left) * w / d.ScaleW;
  const double py = (static_cast<double>(d.Y) - d.Top) * h / d.ScaleH;
  if (!std::isfinite(px) || !std::isfinite(py)) return;
  const double x0 = std::floor(px - width / 2.0 + 0.5);
  const double y0 = std::floor(py - width / 2.0 + 0.5);
  if (x0 >= w || y0 >= h || x0 + width <= 0 || y0 + width <= 0) return;
  const int tileFirstX = static_cast<int>(std::max(x0, 0.0)) / Canvas::TileSize;
  const int tileLastX = static_cast<int>(std::min(x0 + width - 1, w - 1.0)) / Canvas::TileSize;
  const int tileFirstY = static_cast<int>(std::max(y0, 0.0)) / Canvas::TileSize;
  const int tileLastY = static_cast<int>(std::min(y0 + width - 1, h - 1.0)) / Canvas::TileSize;
  for (int y = tileFirstY * Canvas::TileSize; y < std::min((tileLastY + 1) * Canvas::TileSize, h); ++y) {
    for (int x = tileFirstX * Canvas::TileSize; x < std::min((tileLastX + 1) * Canvas::TileSize, w); ++x) {
      mask[static_cast<std::size_t>(y) * w + x] = 1;
    }
  }
}

// Shows damage the way a backend does: the previous picture with the damaged rectangles copied
// from the canvas. Checks that the rectangles lie inside and do not overlap, and leaves the
// pixels they cover in covered.
void Present(Canvas& c, std::vector<Colour>& shown, int& shownWidth,
             std::vector<std::uint8_t>& covered, int gapTiles, bool banded) {
  const int w = c.PixelWidth();
  const int h = c.PixelHeight();
  if (shownWidth != w || shown.size() != c.Pixels().size()) {
    // A resize: whatever was on the screen is stale, so leave something no canvas draws.
    shown.assign(c.Pixels().size(), 0xDEADBEEF);
    shownWidth = w;
  }
  covered.assign(shown.size(), 0);
  const Rect* previous = nullptr;
  for (const Rect& r : c.TakeDamage(gapTiles, banded)) {
    if (banded && !(r.X == 0 && r.Y == 0 && r.W == w && r.H == h)) {
      // Within one row of tiles, in order: below the last one's row, or right of it in it.
      ASSERT_EQ(r.Y / Canvas::TileSize, (r.Y + r.H - 1) / Canvas::TileSize) << "a rectangle spans rows";
      if (previous != nullptr) {
        ASSERT_TRUE(r.Y > previous->Y || (r.Y == previous->Y && r.H == previous->H &&
                                          r.X >= previous->X + previous->W))
            << "out of band order at " << r.X << ", " << r.Y;
      }
      previous = &r;
    }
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
  // Every third seed joins the damage across gaps of a few tiles, as a backend may ask.
  const int gapTiles = GetParam() % 3 == 0 ? 1 + static_cast<int>(GetParam() % 7) : 0;
  // Every other seed takes it banded, as the X backend does.
  const bool banded = GetParam() % 2 == 1;
  Canvas c(w, h);
  // The same steps on a canvas that stores the server's pixels (channels in other places,
  // alpha set), its order changed now and then: always the same picture.
  const PixelOrder orders[] = {{16, 8, 0, 0xFF000000u}, {8, 16, 24, 0xFFu}};
  Canvas o(w, h);
  o.SetPixelOrder(orders[0]);
  std::vector<DotOp> sinceClear;
  std::vector<Colour> shown;
  int shownWidth = -1;
  // The tiles changed since the last damage was taken, and those drawn since the last clear
  // (a clear changes them back), as pixel masks: the damage must be exactly the first.
  std::vector<std::uint8_t> changed(static_cast<std::size_t>(w) * h, 1);
  std::vector<std::uint8_t> drawn(changed.size(), 0);
  std::vector<std::uint8_t> covered;
  auto clearDrawn = [&] {
    for (std::size_t i = 0; i < changed.size(); ++i) changed[i] |= drawn[i];
    drawn.assign(drawn.size(), 0);
  };
  // Few colours, so that SetBackColor sometimes sets the colour it already has.
  const Colour palette[] = {0, 0x030303, 0x808080, 0xFFFFFF, 0x2040C0, 0xE01020};
  auto colour = [&] { return uniform(0, 3) == 0 ? palette[uniform(0, 5)] : static_cast<Colour>(gen() & 0xFFFFFF); };
  const double widths[] = {1, 1, 2, 3, 4.5, 7, 15, 16, 17, 31, 33, 64, 65, 90, 300};

  for (int step = 0; step < 1500; ++step) {
    const int op = uniform(0, 99);
    if (op < 8) {
      // The frame-rate box's fill: in pixels, over any pen and scale, now and then off the
      // edges or empty.
      DotOp d{};
      d.Fill = true;
      d.R = Rect{uniform(-30, w + 5), uniform(-30, h + 5), uniform(-2, 60), uniform(-2, 50)};
      d.C = colour();
      c.SetMergePen(uniform(0, 1) != 0);
      c.FillRect(d.R, d.C);
      o.SetMergePen(c.MergePen());
      o.FillRect(d.R, d.C);
      sinceClear.push_back(d);
      MarkDotTiles(d, 0, w, h, changed);
      MarkDotTiles(d, 0, w, h, drawn);
    } else if (op < 70) {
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
      o.SetDrawWidth(d.Width);
      o.SetMergePen(d.Merge);
      o.PSet(d.X, d.Y, d.C);
      sinceClear.push_back(d);
      MarkDotTiles(d, c.DrawWidth(), w, h, changed);
      MarkDotTiles(d, c.DrawWidth(), w, h, drawn);
    } else if (op < 80) {
      c.Cls();
      o.Cls();
      sinceClear.clear();
      clearDrawn();
    } else if (op < 84) {
      const Colour back = colour();
      if (back == c.BackColor()) {
        clearDrawn();
      } else {
        changed.assign(changed.size(), 1);
        drawn.assign(drawn.size(), 0);
      }
      c.SetBackColor(back);
      o.SetBackColor(back);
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
      if (c.ScaleMode() == 3) {
        o.SetScaleMode(3);
      } else {
        o.SetScaleLeft(c.ScaleLeft());
        o.SetScaleTop(c.ScaleTop());
        o.SetScaleWidth(c.ScaleWidth());
        o.SetScaleHeight(c.ScaleHeight());
      }
      if (uniform(0, 3) == 0) o.SetPixelOrder(orders[uniform(0, 1)]);
    } else if (op < 88) {
      if (uniform(0, 1) == 0) {
        w = uniform(1, 150);
        h = uniform(1, 120);
      }
      c.Resize(w, h);
      o.Resize(w, h);
      sinceClear.clear();
      changed.assign(static_cast<std::size_t>(w) * h, 1);
      drawn.assign(changed.size(), 0);
    } else {
      Present(c, shown, shownWidth, covered, gapTiles, banded);
      if (HasFatalFailure()) return;
      ASSERT_EQ(shown, c.Pixels()) << "the shown image misses a change, step " << step;
      if (gapTiles == 0) {
        ASSERT_EQ(covered, changed) << "the damage is not the changed tiles, step " << step;
      } else {
        for (std::size_t i = 0; i < changed.size(); ++i) {
          ASSERT_TRUE(covered[i] || !changed[i]) << "a changed pixel left out, step " << step;
        }
      }
      changed.assign(changed.size(), 0);
      o.TakeDamage();
    }
    ASSERT_EQ(o.Pixels().size(), c.Pixels().size());
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        const std::size_t i = static_cast<std::size_t>(y) * w + x;
        ASSERT_EQ(o.Pixels()[i], o.Order().Store(c.Pixels()[i])) << "at " << x << ", " << y << ", step " << step;
        ASSERT_EQ(o.Pixel(x, y), c.Pixel(x, y));
      }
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

// The figures below are worked out for tiles of 4 pixels.
static_assert(Canvas::TileSize == 4);

TEST(CanvasDamage, ReportsOnlyTheTilesThatChangedAndForgetsThemOnceTaken) {
  Canvas c(100, 50);  // tiles of 4: 25 columns, 13 rows (the last 2 high)
  EXPECT_EQ(Rects(c), (RectList{{0, 0, 100, 50}})) << "a new canvas is shown whole";
  EXPECT_EQ(Rects(c), RectList{}) << "nothing changed since";

  c.PSet(20, 5, 0xFF);
  EXPECT_EQ(Rects(c), (RectList{{20, 4, 4, 4}}));
  // The clear changes the dot's tile back; the tiles nothing touched are not cleared or shown.
  c.Cls();
  EXPECT_EQ(Rects(c), (RectList{{20, 4, 4, 4}}));
  c.Cls();
  EXPECT_EQ(Rects(c), RectList{}) << "a second clear finds nothing drawn";

  // A dot across two columns and two rows of tiles (its box is 38..41 x 14..17) and the
  // clipped corner: one rectangle each, cut at the edges.
  c.SetDrawWidth(4);
  c.PSet(40, 16, 0xFF);
  c.PSet(99.5f, 49.5f, 0xFF);
  EXPECT_EQ(Rects(c), (RectList{{36, 12, 8, 8}, {96, 48, 4, 2}}));

  // The same background again only clears; a new one changes every pixel.
  c.SetBackColor(0);
  EXPECT_EQ(Rects(c), (RectList{{36, 12, 8, 8}, {96, 48, 4, 2}}));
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
  constexpr int T = Canvas::TileSize;
  Canvas wide(T * 130, 12 * T);
  wide.TakeDamage();
  for (int t : {0, 1}) wide.PSet(static_cast<float>(t * T + 1), 2, 1);
  for (int t = 60; t <= 70; ++t) wide.PSet(static_cast<float>(t * T + 1), 2, 1);
  for (int t : {0, 1}) wide.PSet(static_cast<float>(t * T + 1), T + 1, 1);
  for (int t = 60; t <= 69; ++t) wide.PSet(static_cast<float>(t * T + 1), T + 1, 1);
  wide.PSet(129 * T + T - 1, 2 * T + 1, 1);  // the last tile of the last row
  EXPECT_EQ(Rects(wide), (RectList{{60 * T, 0, 11 * T, T}, {0, 0, 2 * T, 2 * T},
                                   {60 * T, T, 10 * T, T}, {129 * T, 2 * T, T, T}}));
}

// Two dots in a row of tiles, the second some tiles right of the first: with a gap of up to
// that many unchanged tiles they are one rectangle, the tiles between included.
TEST(CanvasDamage, AGapJoinsRunsOfARowThatLieCloseEnough) {
  constexpr int T = Canvas::TileSize;
  struct Case {
    int apart;  // unchanged tiles between the two
    int gap;
    RectList expected;
  };
  const Case cases[] = {
      {3, 0, {{0, 0, T, T}, {4 * T, 0, T, T}}},
      {3, 2, {{0, 0, T, T}, {4 * T, 0, T, T}}},
      {3, 3, {{0, 0, 5 * T, T}}},
      {3, 8, {{0, 0, 5 * T, T}}},
      {70, 70, {{0, 0, 72 * T, T}}},  // across a word of the bitmap
  };
  for (const Case& k : cases) {
    Canvas c(100 * T, 3 * T);
    c.TakeDamage();
    c.PSet(1, 1, 0xFF);
    c.PSet(static_cast<float>((k.apart + 1) * T + 1), 1, 0xFF);
    std::vector<std::vector<int>> got;
    for (const Rect& r : c.TakeDamage(k.gap)) got.push_back({r.X, r.Y, r.W, r.H});
    EXPECT_EQ(got, k.expected) << k.apart << " apart, gap " << k.gap;
  }
}

// One dot on a canvas of 131 tiles a row (three words of the bitmap, the last tile 3 pixels
// wide) and 2.5 rows of tiles: the tiles of its clipped box, wherever it falls.
struct BoxCase {
  const char* name;
  float x, y;
  double width;
  RectList expected;
};

constexpr int BoxCanvasWidth = 4 * 130 + 3;
constexpr int BoxCanvasHeight = 10;

const BoxCase kBoxCases[] = {
    {"OnePixelAtTheEndOfAWord", 255.5f, 3.5f, 1, {{252, 0, 4, 4}}},
    {"TwoAcrossAWordAndATileRow", 256, 4, 2, {{252, 0, 8, 8}}},
    {"ThreeInTheTopLeftCorner", 0.2f, 0.2f, 3, {{0, 0, 4, 4}}},
    {"ThreeInTheBottomRightCorner", 522.5f, 9.5f, 3, {{520, 8, 3, 2}}},
    {"SeventeenAcrossAWord", 256, 5, 17, {{248, 0, 20, 10}}},
    {"FortyOverTheRightEdge", 513, 5, 40, {{492, 0, 31, 10}}},
    {"ThreeHundredAcrossAWordAndEveryRow", 260, 5, 300, {{108, 0, 304, 10}}},
    {"ThreeThousandOverEverything", 260, 5, 3000, {{0, 0, 523, 10}}},
};

class CanvasDamageBox : public ::testing::TestWithParam<BoxCase> {};

TEST_P(CanvasDamageBox, IsTheTilesOfTheClippedBox) {
  const BoxCase& b = GetParam();
  Canvas c(BoxCanvasWidth, BoxCanvasHeight);
  c.TakeDamage();
  c.SetDrawWidth(b.width);
  c.PSet(b.x, b.y, 0xFF);
  EXPECT_EQ(Rects(c), b.expected);
  // Damage taken is forgotten; the clear then changes the same tiles back.
  EXPECT_EQ(Rects(c), RectList{});
  c.Cls();
  EXPECT_EQ(Rects(c), b.expected);
}

INSTANTIATE_TEST_SUITE_P(Dots, CanvasDamageBox, ::testing::ValuesIn(kBoxCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CanvasDamage, AnEmptyCanvasReportsNothing) {
  Canvas c;
  EXPECT_EQ(Rects(c), RectList{});
  c.Cls();
  c.SetBackColor(0xFF);
  c.PSet(0, 0, 0xFF);
  EXPECT_EQ(Rects(c), RectList{});
}

}  // namespace
}  // namespace render
