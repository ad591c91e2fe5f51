// The canvas's dots against the plain reading of the dot rule, pixel for pixel: random dots
// of every small width and some wide ones, in the pixel scale and in user scales, at awkward
// positions (ties, edges, beyond the client area, not finite), with the merge pen on and off.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "render/canvas.h"

namespace render {
namespace {

// The rule as first written: map the point, place the DrawWidth box whose centre is nearest,
// and fill, row by row, the pixels whose centres lie in the inscribed disc.
class ReferenceSurface {
 public:
  ReferenceSurface(int width, int height) : width_(width), height_(height), pixels_(static_cast<std::size_t>(width) * height, 0) {}

  void PSet(const Canvas& c, float x, float y, Colour colour) {
    if (width_ == 0 || height_ == 0) return;
    const double px = (static_cast<double>(x) - c.ScaleLeft()) * width_ / c.ScaleWidth();
    const double py = (static_cast<double>(y) - c.ScaleTop()) * height_ / c.ScaleHeight();
    if (!std::isfinite(px) || !std::isfinite(py)) return;
    const double d = c.DrawWidth();
    const double x0 = std::floor(px - d / 2 + 0.5);
    const double y0 = std::floor(py - d / 2 + 0.5);
    if (x0 >= width_ || y0 >= height_ || x0 + d <= 0 || y0 + d <= 0) return;
    const double cx = x0 + d / 2;
    const double cy = y0 + d / 2;
    const double r2 = (d / 2) * (d / 2);
    const int rowFirst = static_cast<int>(std::max(y0, 0.0));
    const int rowLast = static_cast<int>(std::min(y0 + d, static_cast<double>(height_))) - 1;
    for (int iy = rowFirst; iy <= rowLast; ++iy) {
      const double dy = iy + 0.5 - cy;
      const double half = std::sqrt(std::max(r2 - dy * dy, 0.0));
      const double first = std::max(std::ceil(cx - half - 0.5), std::max(x0, 0.0));
      const double last =
          std::min(std::floor(cx + half - 0.5), std::min(x0 + d, static_cast<double>(width_)) - 1);
      if (first > last) continue;
      Colour* row = pixels_.data() + static_cast<std::size_t>(iy) * width_;
      for (int ix = static_cast<int>(first); ix <= static_cast<int>(last); ++ix) {
        row[ix] = c.MergePen() ? (row[ix] | colour) : colour;
      }
    }
  }

  const std::vector<Colour>& Pixels() const { return pixels_; }

 private:
  int width_;
  int height_;
  std::vector<Colour> pixels_;
};

struct Scene {
  std::string name;
  int width;
  int height;
  bool userScale;
  float left, top, scaleWidth, scaleHeight;
};

const Scene kScenes[] = {
    {"PixelsFullHd", 1920, 1080, false, 0, 0, 0, 0},
    {"PixelsSmall", 37, 23, false, 0, 0, 0, 0},
    {"PixelsOne", 1, 1, false, 0, 0, 0, 0},
    {"UserZoomedOut", 320, 200, true, -500, -300, 1640.5f, 1100},
    {"UserFlipped", 200, 150, true, 30, 20, -40, -25},
    // A user scale equal to the pixel grid: mapped the long way, it must agree too.
    {"UserSameAsPixels", 64, 48, true, 0, 0, 64, 48},
    {"UserShiftedByHalf", 64, 48, true, 0.5f, -0.5f, 64, 48},
};

class DotsMatchTheRule : public ::testing::TestWithParam<Scene> {};

// A coordinate near the client area, often exactly on a pixel edge or centre (ties of the
// rounding), sometimes far outside or not finite.
float Coordinate(std::mt19937& rng, float lo, float extent) {
  std::uniform_real_distribution<float> unit(0, 1);
  switch (rng() % 8) {
    case 0: return lo + std::round(unit(rng) * extent * 2) / 2;  // a whole or half unit
    case 1: return lo - 40 + unit(rng) * 80;                      // about the low edge
    case 2: return lo + extent - 40 + unit(rng) * 80;             // about the high edge
    case 3: {
      const float far[] = {1e30f, -1e30f, 65537.0f, -70000.5f, std::numeric_limits<float>::infinity(),
                           std::numeric_limits<float>::quiet_NaN(), -1e-30f, 1e-30f};
      return far[rng() % 8];
    }
    default: return lo + (unit(rng) * 1.2f - 0.1f) * extent;
  }
}

TEST_P(DotsMatchTheRule, PixelForPixel) {
  const Scene& s = GetParam();
  std::mt19937 rng(1234);
  for (bool merge : {false, true}) {
    SCOPED_TRACE(merge ? "merge pen" : "plain pen");
    Canvas c(s.width, s.height);
    if (s.userScale) {
      c.SetScaleLeft(s.left);
      c.SetScaleTop(s.top);
      c.SetScaleWidth(s.scaleWidth);
      c.SetScaleHeight(s.scaleHeight);
    }
    c.SetMergePen(merge);
    ReferenceSurface expected(s.width, s.height);
    const float lo = c.ScaleLeft(), top = c.ScaleTop();
    for (int k = 0; k < 6000; ++k) {
      // Every width up to past the rows worked out in advance, and now and then a wide one.
      const int widths[] = {1 + k % 80, 1 + k % 80, 200, 1000, 32767};
      c.SetDrawWidth(widths[rng() % 100 < 97 ? 0 : 2 + rng() % 3]);
      const Colour colour = static_cast<Colour>(rng() & 0xFFFFFF);
      const float x = Coordinate(rng, lo, c.ScaleWidth());
      const float y = Coordinate(rng, top, c.ScaleHeight());
      c.PSet(x, y, colour);
      expected.PSet(c, x, y, colour);
      if (k % 500 == 499 || k == 5999) {
        ASSERT_TRUE(expected.Pixels() == c.Pixels()) << "after dot " << k << " (width " << c.DrawWidth()
                                                     << " at " << x << ", " << y << ")";
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Scenes, DotsMatchTheRule, ::testing::ValuesIn(kScenes),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace render
