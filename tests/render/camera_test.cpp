// The camera reset and the stretch-to-fit viewport: margins from the previous scale with their
// 50-unit minimum and sign, the box around the bounds, and the 4:3 widening and heightening.

#include "render/camera.h"

#include <gtest/gtest.h>

#include <ostream>

#include "app/saver_form.h"
#include "sim/numeric.h"

namespace render {
namespace {

struct Scale {
  float Left, Top, Width, Height;
};

Scale Read(const render::Canvas& c) {
  return {c.ScaleLeft(), c.ScaleTop(), c.ScaleWidth(), c.ScaleHeight()};
}

sim::CameraValues Bounds(float minX, float maxX, float minY, float maxY) {
  sim::CameraValues cam;
  cam.MinX = minX;
  cam.MaxX = maxX;
  cam.MinY = minY;
  cam.MaxY = maxY;
  return cam;
}

class ViewportTest : public ::testing::Test {
 protected:
  ViewportTest() : window(1024, 768) { app::InitSaverWindow(window); }

  void SetPreviousScale(float width, float height) {
    window.SetScaleLeft(-123);
    window.SetScaleTop(456);
    window.SetScaleWidth(width);
    window.SetScaleHeight(height);
  }

  render::Canvas window;
};

TEST_F(ViewportTest, AllParticlesAtOnePointGiveTheMinimumBoxWidenedTo4By3) {
  StretchToFitViewport(window, Bounds(300, 300, 200, 200));
  const Scale s = Read(window);
  EXPECT_EQ(window.ScaleMode(), 0);
  // 100 x 100 around the point, widened to 100 / 0.75 about its centre; the height stays,
  // since 133.33 x 3 / 4 is exactly 100 in single precision.
  EXPECT_EQ(s.Width, 133.333328f);
  EXPECT_EQ(s.Left, 233.333328f);
  EXPECT_EQ(s.Top, 150.0f);
  EXPECT_EQ(s.Height, 100.0f);
}

TEST_F(ViewportTest, AHorizontalLineIsHeightenedTo4By3AboutTheLine) {
  StretchToFitViewport(window, Bounds(100, 900, 400, 400));
  const Scale s = Read(window);
  EXPECT_EQ(s.Left, 50.0f);
  EXPECT_EQ(s.Width, 900.0f);
  EXPECT_EQ(s.Height, 675.0f);
  EXPECT_EQ(s.Top, 62.5f);  // 350 - (675 - 100) / 2
}

TEST_F(ViewportTest, AVerticalLineIsWidenedTo4By3AboutTheLine) {
  StretchToFitViewport(window, Bounds(-20, -20, -1000, 500));
  const Scale s = Read(window);
  EXPECT_EQ(s.Top, -1050.0f);
  EXPECT_EQ(s.Height, 1600.0f);
  EXPECT_EQ(s.Width, 2133.33325f);   // 1600 / 0.75
  EXPECT_EQ(s.Left, -1086.66663f);   // -70 - (2133.33 - 100) / 2
  // The box is centred on the line.
  EXPECT_NEAR(s.Left + s.Width / 2, -20.0, 1e-3);
}

TEST_F(ViewportTest, ABoxAlready4By3IsLeftAsItIs) {
  // 700 + 100 wide, 500 + 100 high: exactly 4:3 after the margins.
  StretchToFitViewport(window, Bounds(0, 700, 0, 500));
  const Scale s = Read(window);
  EXPECT_EQ(s.Left, -50.0f);
  EXPECT_EQ(s.Top, -50.0f);
  EXPECT_EQ(s.Width, 800.0f);
  EXPECT_EQ(s.Height, 600.0f);
}

// The horizontal margin from the previous frame's width. The bounds are a wide flat box, so the
// 4:3 steps leave the horizontal values alone.
struct MarginCase {
  float Previous;
  float Margin;
};
std::ostream& operator<<(std::ostream& os, const MarginCase& m) {
  return os << "previous extent " << m.Previous;
}

const MarginCase kMarginCases[] = {
    {1024, 50},               // 10.24 raised to the minimum
    {4999, 50},               // 49.99 raised
    {5000, 50},               // exactly 50 stays
    {5001, 50.0099983f},      // 1 % from here on
    {6000, 60},
    {100000, 1000},
    {-3000, -50},             // the minimum keeps the sign
    {-6000, -60},
    {0, 0},                   // no sign to keep
};

class ViewportMarginX : public ViewportTest, public ::testing::WithParamInterface<MarginCase> {};

TEST_P(ViewportMarginX, ComesFromThePreviousWidth) {
  const MarginCase& m = GetParam();
  SetPreviousScale(m.Previous, 768);
  StretchToFitViewport(window, Bounds(0, 1000, 10, 10));
  EXPECT_EQ(window.ScaleLeft(), -m.Margin);
  EXPECT_EQ(window.ScaleWidth(), sim::Sng(1000.0 + (static_cast<double>(m.Margin) * 2)));
}

INSTANTIATE_TEST_SUITE_P(Margins, ViewportMarginX, ::testing::ValuesIn(kMarginCases));

class ViewportMarginY : public ViewportTest, public ::testing::WithParamInterface<MarginCase> {};

TEST_P(ViewportMarginY, ComesFromThePreviousHeight) {
  const MarginCase& m = GetParam();
  SetPreviousScale(1024, m.Previous);
  StretchToFitViewport(window, Bounds(10, 10, 0, 1000));
  EXPECT_EQ(window.ScaleTop(), -m.Margin);
  EXPECT_EQ(window.ScaleHeight(), sim::Sng(1000.0 + (static_cast<double>(m.Margin) * 2)));
}

INSTANTIATE_TEST_SUITE_P(Margins, ViewportMarginY, ::testing::ValuesIn(kMarginCases));

TEST_F(ViewportTest, TheFirstFrameAfterARestartTakesItsMarginsFromThePixelScale) {
  // A long stretched run left a wide user scale; the restart returns the window to pixels.
  SetPreviousScale(20000, 15000);
  window.SetScaleMode(3);
  StretchToFitViewport(window, Bounds(300, 300, 200, 200));
  const Scale s = Read(window);
  EXPECT_EQ(s.Width, 133.333328f);
  EXPECT_EQ(s.Left, 233.333328f);
  EXPECT_EQ(s.Top, 150.0f);
  EXPECT_EQ(s.Height, 100.0f);
}

TEST_F(ViewportTest, AGrownBoxKeepsAWiderMarginTheNextFrame) {
  // 8000 x 5975 with margins of 50 is 8100 x 6075: 4:3 already.
  const sim::CameraValues cam = Bounds(0, 8000, 0, 5975);
  StretchToFitViewport(window, cam);
  EXPECT_EQ(window.ScaleLeft(), -50.0f);
  EXPECT_EQ(window.ScaleWidth(), 8100.0f);
  EXPECT_EQ(window.ScaleTop(), -50.0f);
  EXPECT_EQ(window.ScaleHeight(), 6075.0f);
  // The same bounds the next frame get margins of 81 and 60.75.
  StretchToFitViewport(window, cam);
  EXPECT_EQ(window.ScaleLeft(), -81.0f);
  EXPECT_EQ(window.ScaleWidth(), 8162.0f);
  // 5975 + 121.5 = 6096.5, heightened to 8162 x 3 / 4 = 6121.5 about its centre.
  EXPECT_EQ(window.ScaleHeight(), 6121.5f);
  EXPECT_EQ(window.ScaleTop(), -73.25f);
}

TEST_F(ViewportTest, NegativeMarginsShrinkTheBox) {
  // A mirrored previous scale (negative extents) gives negative margins, kept at -50 minimum.
  SetPreviousScale(-3000, -6000);
  StretchToFitViewport(window, Bounds(0, 1000, 0, 700));
  const Scale s = Read(window);
  EXPECT_EQ(s.Left, 50.0f);
  EXPECT_EQ(s.Width, 900.0f);
  // 700 - 120 = 580, below 900 x 3 / 4 = 675: heightened about the centre.
  EXPECT_EQ(s.Height, 675.0f);
  EXPECT_EQ(s.Top, 60.0f - (675.0f - 580.0f) / 2);
}

TEST(CameraReset, StartsTheBoundsAtParticleZeroAndTheCentreAtZero) {
  sim::World w;
  w.S.ParticleMax = 1;
  w.Particles.resize(2);
  w.Particles[0].X = -12.5f;
  w.Particles[0].Y = 7.25f;
  w.Particles[1].X = 99;
  w.Particles[1].Y = -99;
  sim::CameraValues cam{1, 2, 3, 4, 5, 6};
  CameraReset(w, cam);
  EXPECT_EQ(cam.CenterX, 0);
  EXPECT_EQ(cam.CenterY, 0);
  EXPECT_EQ(cam.MinX, -12.5f);
  EXPECT_EQ(cam.MaxX, -12.5f);
  EXPECT_EQ(cam.MinY, 7.25f);
  EXPECT_EQ(cam.MaxY, 7.25f);
}

TEST(CameraReset, AnEmptyPopulationReadsNoParticle) {
  sim::World w;
  w.S.ParticleMax = -1;  // no slots at all: reading particle 0 would be out of bounds
  sim::CameraValues cam{1, 2, 3, 4, 5, 6};
  CameraReset(w, cam);
  EXPECT_EQ(cam.CenterX, 0);
  EXPECT_EQ(cam.CenterY, 0);
  EXPECT_EQ(cam.MinX, 0);
  EXPECT_EQ(cam.MaxX, 0);
  EXPECT_EQ(cam.MinY, 0);
  EXPECT_EQ(cam.MaxY, 0);
}

}  // namespace
}  // namespace render
