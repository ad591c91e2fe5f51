#include "render/icon_picture.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace render {
namespace {

struct Px {
  int R, G, B, A;
};

Px At(const IconImage& image, int x, int y) {
  const std::uint8_t* p = &image.Rgba[(static_cast<std::size_t>(y) * image.Side + x) * 4];
  return {p[0], p[1], p[2], p[3]};
}

// At every size: a rounded square, its corners (nearly) clear and its middle opaque, and the
// merged dot, ORed from a cyan and an orange one, still near-white where the small sizes widen
// what would otherwise fade into the night.
TEST(AppIcon, EverySizeIsTheRoundedSquareWithTheMergedDotNearWhite) {
  for (int side : AppIconSides) {
    SCOPED_TRACE(side);
    const IconImage image = DrawAppIcon(side);
    ASSERT_EQ(image.Side, side);
    ASSERT_EQ(image.Rgba.size(), static_cast<std::size_t>(side) * side * 4);
    for (auto [x, y] : {std::pair{0, 0}, {side - 1, 0}, {0, side - 1}, {side - 1, side - 1}}) {
      EXPECT_LT(At(image, x, y).A, 32) << "corner " << x << ", " << y;
    }
    EXPECT_EQ(At(image, side / 2, side / 2).A, 255);
    EXPECT_EQ(At(image, side / 2, 0).A, side < 32 ? 255 : 0) << "the margin: none below 32 pixels";

    int whitest = 0;
    for (int y = 0; y < side; ++y) {
      for (int x = 0; x < side; ++x) {
        const Px p = At(image, x, y);
        if (p.A == 255) whitest = std::max(whitest, std::min({p.R, p.G, p.B}));
      }
    }
    EXPECT_GT(whitest, 200);
  }
}

// The colour is not multiplied by the alpha: a pixel the square's edge crosses has the rim's
// colour, not a darker one, so the edge does not darken on a light desktop.
TEST(AppIcon, EdgePixelsHaveTheRimsColourWhateverTheirAlpha) {
  const IconImage image = DrawAppIcon(256);
  int edge = 0;
  for (int y = 0; y < 256; ++y) {
    for (int x = 0; x < 256; ++x) {
      const Px p = At(image, x, y);
      if (p.A == 0) {
        ASSERT_EQ(p.R + p.G + p.B, 0) << x << ", " << y;
      } else if (p.A < 255) {
        ++edge;
        ASSERT_EQ(p.R, 46) << x << ", " << y;
        ASSERT_EQ(p.G, 52) << x << ", " << y;
        ASSERT_EQ(p.B, 100) << x << ", " << y;
      }
    }
  }
  // The straight edges lie on whole pixels; each corner's arc crosses some 80 pixels.
  EXPECT_GT(edge, 4 * 40) << "the corners are not smoothed";
}

}  // namespace
}  // namespace render
