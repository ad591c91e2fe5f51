// The software canvas at pixel level: scale modes and the user mapping, pen width, dot shapes
// and clipping, the merge pen, clear and background colour, RGB.

#include "render/canvas.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

namespace render {
namespace {

constexpr Colour Black = 0;
constexpr Colour White = 0xFFFFFF;

// The pixels that differ from the background, as (x, y) pairs in row order.
std::vector<std::pair<int, int>> Marked(const Canvas& c, Colour background = Black) {
  std::vector<std::pair<int, int>> marked;
  for (int y = 0; y < c.PixelHeight(); ++y) {
    for (int x = 0; x < c.PixelWidth(); ++x) {
      if (c.Pixel(x, y) != background) marked.emplace_back(x, y);
    }
  }
  return marked;
}

// A picture of a region: '#' for a marked pixel, '.' for background, one string per row.
std::vector<std::string> Picture(const Canvas& c, int x0, int y0, int w, int h) {
  std::vector<std::string> rows;
  for (int y = y0; y < y0 + h; ++y) {
    std::string row;
    for (int x = x0; x < x0 + w; ++x) row += c.Pixel(x, y) != Black ? '#' : '.';
    rows.push_back(row);
  }
  return rows;
}

TEST(CanvasScale, PixelModeReadsTheClientSizeAndFollowsAResize) {
  Canvas c(320, 200);
  EXPECT_EQ(c.ScaleMode(), 3);
  EXPECT_EQ(c.ScaleLeft(), 0);
  EXPECT_EQ(c.ScaleTop(), 0);
  EXPECT_EQ(c.ScaleWidth(), 320);
  EXPECT_EQ(c.ScaleHeight(), 200);
  c.Resize(640, 480);
  EXPECT_EQ(c.ScaleWidth(), 640);
  EXPECT_EQ(c.ScaleHeight(), 480);
  // One unit per pixel, origin top left: a point lands in the pixel that holds it.
  c.PSet(12.9f, 7.0f, White);
  EXPECT_EQ(Marked(c), (std::vector<std::pair<int, int>>{{12, 7}}));
}

TEST(CanvasScale, SettingAnyScalePropertySwitchesToUserMode) {
  using Setter = void (Canvas::*)(float);
  const Setter setters[] = {&Canvas::SetScaleLeft, &Canvas::SetScaleTop, &Canvas::SetScaleWidth,
                            &Canvas::SetScaleHeight};
  for (Setter set : setters) {
    Canvas c(100, 100);
    (c.*set)(40.0f);
    EXPECT_EQ(c.ScaleMode(), 0);
  }
  Canvas c(100, 100);
  c.SetScaleLeft(-7.5f);
  c.SetScaleTop(3.25f);
  c.SetScaleWidth(-12.0f);
  c.SetScaleHeight(1e6f);
  EXPECT_EQ(c.ScaleLeft(), -7.5f);
  EXPECT_EQ(c.ScaleTop(), 3.25f);
  EXPECT_EQ(c.ScaleWidth(), -12.0f);
  EXPECT_EQ(c.ScaleHeight(), 1e6f);
}

// A 400 x 300 window showing x from -10 to 30 (10 pixels a unit) and y from 20 down to -10
// (a negative height: y grows upwards, 10 pixels a unit).
struct MappingCase {
  float X, Y;
  int PixelX, PixelY;  // -1: no mark
};
std::ostream& operator<<(std::ostream& os, const MappingCase& m) {
  return os << "(" << m.X << ", " << m.Y << ")";
}

class CanvasUserMapping : public ::testing::TestWithParam<MappingCase> {};

TEST_P(CanvasUserMapping, MapsTheRectangleOntoTheClientArea) {
  const MappingCase& m = GetParam();
  Canvas c(400, 300);
  c.SetScaleLeft(-10);
  c.SetScaleTop(20);
  c.SetScaleWidth(40);
  c.SetScaleHeight(-30);
  c.PSet(m.X, m.Y, White);
  if (m.PixelX < 0) {
    EXPECT_TRUE(Marked(c).empty());
  } else {
    EXPECT_EQ(Marked(c), (std::vector<std::pair<int, int>>{{m.PixelX, m.PixelY}}));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Points, CanvasUserMapping,
    ::testing::Values(MappingCase{-10, 20, 0, 0},         // top left corner
                      MappingCase{0, 20, 100, 0},         // 10 units right
                      MappingCase{29.95f, 19.95f, 399, 0},  // just inside the right edge
                      MappingCase{-10, -9.95f, 0, 299},   // just inside the bottom edge
                      MappingCase{5, 5, 150, 150},        // the middle
                      MappingCase{30, 5, -1, -1},         // the right edge is outside
                      MappingCase{-10.05f, 5, -1, -1},    // left of the left edge
                      MappingCase{5, 20.05f, -1, -1}));   // above the top (y grows upwards)

TEST(CanvasScale, PixelModeRestoresThePixelGridAfterAUserScale) {
  Canvas c(200, 100);
  c.SetScaleLeft(-1000);
  c.SetScaleTop(-1000);
  c.SetScaleWidth(4000);
  c.SetScaleHeight(3000);
  c.SetScaleMode(3);
  EXPECT_EQ(c.ScaleMode(), 3);
  EXPECT_EQ(c.ScaleLeft(), 0);
  EXPECT_EQ(c.ScaleTop(), 0);
  EXPECT_EQ(c.ScaleWidth(), 200);
  EXPECT_EQ(c.ScaleHeight(), 100);
  c.PSet(150, 60, White);
  EXPECT_EQ(Marked(c), (std::vector<std::pair<int, int>>{{150, 60}}));
}

TEST(CanvasScale, AUserScaleKeepsItsUnitsOverAResize) {
  // A user rectangle that is the pixel grid until the client area doubles: the same units
  // then span two pixels each.
  Canvas c(64, 48);
  c.SetScaleLeft(0);
  c.SetScaleTop(0);
  c.SetScaleWidth(64);
  c.SetScaleHeight(48);
  c.PSet(10.5f, 10.5f, White);
  EXPECT_EQ(Marked(c), (std::vector<std::pair<int, int>>{{10, 10}}));
  c.Resize(128, 96);
  EXPECT_EQ(c.ScaleMode(), 0);
  EXPECT_EQ(c.ScaleWidth(), 64);
  c.PSet(10.5f, 10.5f, White);
  EXPECT_EQ(Marked(c), (std::vector<std::pair<int, int>>{{21, 21}}));
}

TEST(CanvasScale, ADegenerateScaleDrawsNothing) {
  Canvas c(50, 50);
  c.SetScaleWidth(0);
  c.SetDrawWidth(10);
  c.PSet(0, 10, White);
  c.SetScaleMode(3);
  c.SetScaleHeight(0);
  c.PSet(10, 0, White);
  EXPECT_TRUE(Marked(c).empty());
}

struct WidthCase {
  double Asked;
  int Expected;
};
std::ostream& operator<<(std::ostream& os, const WidthCase& w) { return os << w.Asked; }

class CanvasDrawWidth : public ::testing::TestWithParam<WidthCase> {};

TEST_P(CanvasDrawWidth, RoundsHalfToEvenFromOneUpToTheCap) {
  Canvas c(10, 10);
  c.SetDrawWidth(GetParam().Asked);
  EXPECT_EQ(c.DrawWidth(), GetParam().Expected);
}

INSTANTIATE_TEST_SUITE_P(
    Widths, CanvasDrawWidth,
    ::testing::Values(WidthCase{1, 1}, WidthCase{1.4999, 1}, WidthCase{1.5, 2}, WidthCase{2.5, 2},
                      WidthCase{3.5, 4}, WidthCase{4.5, 4}, WidthCase{7.51, 8},
                      WidthCase{0.5, 1},  // rounds to 0, raised to 1
                      WidthCase{0, 1}, WidthCase{-3, 1},
                      WidthCase{-std::numeric_limits<double>::infinity(), 1},
                      WidthCase{std::numeric_limits<double>::quiet_NaN(), 1},
                      WidthCase{32000, 32000}, WidthCase{32766.5, 32766},
                      WidthCase{32767.4, 32767}, WidthCase{1e12, 32767},
                      WidthCase{std::numeric_limits<double>::infinity(), 32767}));

TEST(CanvasDot, WidthOneIsThePixelThatHoldsThePoint) {
  Canvas c(20, 20);
  c.PSet(5.0f, 9.999f, White);
  c.PSet(14.5f, 0.0f, White);
  EXPECT_EQ(Marked(c), (std::vector<std::pair<int, int>>{{14, 0}, {5, 9}}));
}

struct ShapeCase {
  int Width;
  float X, Y;
  int Left, Top;  // top left of the picture
  std::vector<std::string> Expected;
};
std::ostream& operator<<(std::ostream& os, const ShapeCase& s) {
  return os << "width " << s.Width << " at (" << s.X << ", " << s.Y << ")";
}

class CanvasDotShape : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(CanvasDotShape, IsAFilledRoundDotCentredOnThePoint) {
  const ShapeCase& s = GetParam();
  Canvas c(40, 40);
  c.SetDrawWidth(s.Width);
  c.PSet(s.X, s.Y, White);
  const int size = static_cast<int>(s.Expected.size());
  EXPECT_EQ(Picture(c, s.Left, s.Top, size, size), s.Expected);
  // Nothing outside the picture.
  int inside = 0;
  for (const std::string& row : s.Expected) {
    for (char ch : row) inside += ch == '#';
  }
  EXPECT_EQ(static_cast<int>(Marked(c).size()), inside);
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, CanvasDotShape,
    ::testing::Values(
        // Even widths straddle the pixel corner at the point: (10, 10) is the corner between
        // pixels 9 and 10.
        ShapeCase{2, 10, 10, 8, 8, {"....", ".##.", ".##.", "...."}},
        ShapeCase{4, 10, 10, 7, 7,
                  {"......", "..##..", ".####.", ".####.", "..##..", "......"}},
        // Odd widths centre on the pixel that holds the point.
        ShapeCase{3, 10.5f, 10.5f, 8, 8, {".....", ".###.", ".###.", ".###.", "....."}},
        ShapeCase{5, 10.5f, 10.5f, 7, 7,
                  {".......", "..###..", ".#####.", ".#####.", ".#####.", "..###..",
                   "......."}}));

TEST(CanvasDot, AWideDotIsRoundSymmetricAndOfItsWidth) {
  for (int width : {9, 20, 33}) {
    Canvas c(100, 100);
    c.SetDrawWidth(width);
    c.PSet(50, 50, White);
    int minX = 100, maxX = -1, minY = 100, maxY = -1;
    const auto marked = Marked(c);
    for (auto [x, y] : marked) {
      minX = std::min(minX, x), maxX = std::max(maxX, x);
      minY = std::min(minY, y), maxY = std::max(maxY, y);
    }
    EXPECT_EQ(maxX - minX + 1, width) << width;
    EXPECT_EQ(maxY - minY + 1, width) << width;
    // Mirror images about the dot's centre, and about its diagonal, are marked too.
    for (auto [x, y] : marked) {
      EXPECT_NE(c.Pixel(minX + maxX - x, y), Black) << width;
      EXPECT_NE(c.Pixel(x, minY + maxY - y), Black) << width;
      EXPECT_NE(c.Pixel(y - minY + minX, x - minX + minY), Black) << width;  // transposed
    }
    // A disc, not the square box: its area is close to pi r^2.
    const double area = 3.14159265358979 * width * width / 4;
    EXPECT_NEAR(static_cast<double>(marked.size()), area, width * 1.5) << width;
    // Centred on the point (50, 50), a pixel corner: an even dot spans 50 - w/2 to 50 + w/2 - 1,
    // an odd one is centred on pixel 50, which gives the same first column.
    EXPECT_EQ(minX, 50 - width / 2) << width;
    EXPECT_EQ(minY, 50 - width / 2) << width;
  }
}

TEST(CanvasDot, IsClippedAtEveryEdgeWithoutWrappingIntoOtherRows) {
  Canvas c(30, 20);
  c.SetDrawWidth(5);
  c.PSet(0.5f, 0.5f, White);    // centred on the top left pixel
  c.PSet(29.5f, 19.5f, White);  // centred on the bottom right pixel
  // Top left: the quarter of the 5-wide dot that lies inside.
  EXPECT_EQ(Picture(c, 0, 0, 4, 4), (std::vector<std::string>{"###.", "###.", "##..", "...."}));
  EXPECT_EQ(Picture(c, 26, 16, 4, 4), (std::vector<std::string>{"....", "..##", ".###", ".###"}));
  // Nothing spilled onto the far ends of neighbouring rows.
  EXPECT_EQ(Marked(c).size(), 16u);
}

TEST(CanvasDot, ADotCentredJustOutsideShowsOnlyItsPartInside) {
  // A wide pen is clipped like any shape; only a point whose whole dot lies outside is lost.
  Canvas c(20, 20);
  c.SetDrawWidth(5);
  c.PSet(-0.5f, 10.5f, White);
  EXPECT_EQ(Picture(c, 0, 8, 3, 5), (std::vector<std::string>{"#..", "##.", "##.", "##.", "#.."}));
  EXPECT_EQ(Marked(c).size(), 8u);
}

TEST(CanvasDot, PointsOutsideLeaveNoMark) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Point {
    int Width;
    float X, Y;
  };
  const Point points[] = {
      {1, -0.001f, 5}, {1, 20, 5},  {1, 5, -0.5f}, {1, 5, 20},  {5, -3.0f, 10}, {5, 10, 23.0f},
      {1, inf, 5},     {1, 5, -inf}, {1, nan, 5},  {9, 5, nan}, {32767, 1e30f, 1e30f},
      {32767, -1e30f, 5}, {32767, 5, 3e9f}, {32767, -17000.0f, 10}, {32767, inf, inf},
  };
  for (const Point& p : points) {
    Canvas c(20, 20);
    c.SetDrawWidth(p.Width);
    c.PSet(p.X, p.Y, White);
    EXPECT_TRUE(Marked(c).empty()) << p.Width << " at " << p.X << ", " << p.Y;
  }
}

TEST(CanvasDot, AHugeDotOverASmallWindowCoversItWhole) {
  Canvas c(64, 48);
  c.SetDrawWidth(32767);
  c.PSet(32, 24, White);
  EXPECT_EQ(Marked(c).size(), 64u * 48u);
  // Far from the window, the disc still reaches it where its radius does, and no further.
  Canvas d(64, 48);
  d.SetDrawWidth(32000);
  d.PSet(-15990.0f, 24, White);  // the left edge of the disc is 16000 units from its centre
  for (int y = 0; y < 48; ++y) {
    EXPECT_NE(d.Pixel(9, y), Black) << y;
    EXPECT_EQ(d.Pixel(10, y), Black) << y;
  }
}

TEST(CanvasMergePen, OrsIntoALightBackgroundAndOffReplaces) {
  const Colour background = RGB(0x80, 0x40, 0x21);
  const Colour dot = RGB(0x0F, 0xC0, 0x12);
  for (bool merge : {true, false}) {
    Canvas c(10, 10);
    c.SetBackColor(background);
    c.SetMergePen(merge);
    c.SetDrawWidth(2);
    c.PSet(5, 5, dot);
    const Colour expected = merge ? RGB(0x8F, 0xC0, 0x33) : dot;
    for (auto [x, y] : Marked(c, background)) EXPECT_EQ(c.Pixel(x, y), expected);
    EXPECT_EQ(Marked(c, background).size(), 4u);
    // Overlapping dots merge with each other too.
    c.PSet(5, 5, RGB(0x30, 0x01, 0x00));
    EXPECT_EQ(c.Pixel(5, 5), merge ? RGB(0xBF, 0xC1, 0x33) : RGB(0x30, 0x01, 0x00));
  }
}

TEST(CanvasFillRect, FillsPixelsWhateverTheScaleAndPenClippedAtEveryEdge) {
  const Colour background = RGB(0x80, 0x40, 0x21);
  const Colour fill = RGB(0x01, 0x02, 0x03);
  constexpr int Big = std::numeric_limits<int>::max();
  constexpr int Small = std::numeric_limits<int>::min();
  struct Case {
    const char* name;
    Rect r;
    int left, top, right, bottom;  // the pixels expected, inclusive; right < left for none
  } const cases[] = {
      {"inside", {2, 3, 4, 2}, 2, 3, 5, 4},
      {"over the top left corner", {-5, -5, 7, 6}, 0, 0, 1, 0},
      {"over the bottom right corner", {8, 9, 50, 50}, 8, 9, 9, 9},
      {"the whole area and more", {-1000, -1000, Big, Big}, 0, 0, 9, 9},
      {"ending just left of it", {Small, 0, Big, 5}, 0, 0, -1, 0},
      {"from far right", {Big, 0, Big, 5}, 0, 0, -1, 0},
      {"empty", {3, 3, 0, 4}, 0, 0, -1, 0},
      {"negative size", {3, 3, -2, 4}, 0, 0, -1, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Canvas c(10, 10);
    c.SetBackColor(background);
    // A user scale and the merge pen, which a dot would follow: the fill does not.
    c.SetMergePen(true);
    c.SetScaleLeft(-100);
    c.SetScaleWidth(3);
    c.FillRect(k.r, fill);
    for (int y = 0; y < 10; ++y) {
      for (int x = 0; x < 10; ++x) {
        const bool in = x >= k.left && x <= k.right && y >= k.top && y <= k.bottom;
        ASSERT_EQ(c.Pixel(x, y), in ? fill : background) << x << ", " << y;
      }
    }
    c.Cls();
    for (Colour p : c.Pixels()) ASSERT_EQ(p, background);
  }
}

TEST(CanvasClear, ClsFillsWithBackColorAndKeepsTheScaleAndPen) {
  Canvas c(30, 20);
  c.SetBackColor(RGB(3, 3, 3));
  c.SetDrawWidth(7);
  c.SetScaleWidth(300);
  c.PSet(100, 10, White);
  ASSERT_FALSE(Marked(c, RGB(3, 3, 3)).empty());
  const auto before = c.Generation();
  c.Cls();
  EXPECT_TRUE(Marked(c, RGB(3, 3, 3)).empty());
  EXPECT_GT(c.Generation(), before);
  EXPECT_EQ(c.DrawWidth(), 7);
  EXPECT_EQ(c.ScaleMode(), 0);
  EXPECT_EQ(c.ScaleWidth(), 300);
}

TEST(CanvasClear, SettingBackColorRepaintsEverythingAndResizeUsesIt) {
  Canvas c(16, 16);
  c.SetDrawWidth(6);
  c.PSet(8, 8, White);
  c.SetBackColor(RGB(200, 100, 50));
  EXPECT_TRUE(Marked(c, RGB(200, 100, 50)).empty());
  EXPECT_EQ(c.BackColor(), RGB(200, 100, 50));
  c.Resize(9, 5);
  EXPECT_EQ(c.Pixels().size(), 45u);
  EXPECT_TRUE(Marked(c, RGB(200, 100, 50)).empty());
}

struct RgbCase {
  int R, G, B;
  Colour Expected;
};
std::ostream& operator<<(std::ostream& os, const RgbCase& k) {
  return os << "RGB(" << k.R << ", " << k.G << ", " << k.B << ")";
}

class CanvasRGB : public ::testing::TestWithParam<RgbCase> {};

TEST_P(CanvasRGB, BuildsRPlus256GPlus65536BWithComponentsClamped) {
  const RgbCase& k = GetParam();
  EXPECT_EQ(RGB(k.R, k.G, k.B), k.Expected);
}

INSTANTIATE_TEST_SUITE_P(Components, CanvasRGB,
                         ::testing::Values(RgbCase{1, 2, 3, 1 + 2 * 256 + 3 * 65536},
                                           RgbCase{255, 255, 255, 0xFFFFFF},
                                           RgbCase{256, 0, 0, 0x0000FF},
                                           RgbCase{0, 256, 0, 0x00FF00},
                                           RgbCase{0, 0, 256, 0xFF0000},
                                           RgbCase{32767, 300, 128, 0x80FFFF},
                                           RgbCase{-1, 32, -32768, 0x002000}));

}  // namespace
}  // namespace render
