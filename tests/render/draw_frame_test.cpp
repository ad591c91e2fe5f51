// The frame renderer against the software canvas: pen widths from masses and the window's
// scale, the dimming of sub-pixel particles and its carry-over, the trail ramp, the centre
// offset, the merge pen, and what an empty or extreme population draws.

#include "render/draw_frame.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iomanip>
#include <limits>
#include <ostream>
#include <vector>

#include "app/saver_form.h"
#include "sim/numeric.h"

namespace render {
namespace {

using render::Colour;
using render::RGB;

Colour Grey(int g) { return RGB(g, g, g); }

// A mass whose dot is exactly `size` pixels across at one unit per pixel. It starts from the
// disc's area and moves by at most a few steps of single precision, to hit the size exactly.
float MassForPixelSize(float size) {
  auto diameter = [](float m) {
    return sim::Sng(2.0 * std::sqrt(static_cast<double>(m) / sim::Pi));
  };
  float m = sim::Sng(sim::Pi * (size / 2.0) * (size / 2.0));
  for (int step = 0; step < 64 && diameter(m) != size; ++step) {
    m = std::nextafter(m, diameter(m) < size ? std::numeric_limits<float>::max() : 0.0f);
  }
  EXPECT_EQ(diameter(m), size) << "no mass found for a dot of " << size;
  return m;
}

// The pixels of the window that are not the background, as a mask in row order.
std::vector<bool> Mask(const render::Canvas& c) {
  std::vector<bool> mask;
  for (Colour p : c.Pixels()) mask.push_back(p != c.BackColor());
  return mask;
}

int CountMarked(const render::Canvas& c) {
  int n = 0;
  for (bool b : Mask(c)) n += b;
  return n;
}

class DrawFrameTest : public ::testing::Test {
 protected:
  DrawFrameTest() : window(1024, 768) { app::InitSaverWindow(window); }

  // Adds a particle whose dot is `size` pixels across in the pixel scale of a full-screen window.
  sim::Particle& Add(float x, float y, float size, std::int16_t r, std::int16_t g,
                     std::int16_t b) {
    sim::Particle p;
    p.X = x;
    p.Y = y;
    p.Mass = size == 0 ? 0.0f : MassForPixelSize(size);
    p.Red = r;
    p.Green = g;
    p.Blue = b;
    if (world.S.TailMax >= 0) p.Trail.assign(static_cast<std::size_t>(world.S.TailMax) + 1, {});
    world.Particles.push_back(p);
    return world.Particles.back();
  }

  void Draw() {
    world.S.ParticleMax = static_cast<std::int16_t>(world.Particles.size()) - 1;
    DrawFrame(window, screen, world, centerX, centerY);
  }

  render::Canvas window;
  platform::ScreenMetrics screen{1024 * 15, 768 * 15, 15, 15};
  sim::World world;
  float centerX = 0;
  float centerY = 0;
};

// --- Pen widths and dimming ------------------------------------------------------------------

struct SizeCase {
  float PixelSize;
  int Pen;        // DrawWidth the dot is drawn with
  int TrailGrey;  // a trail point whose undimmed value is 69.5 (139 / 2), after DimFactor
};
std::ostream& operator<<(std::ostream& os, const SizeCase& s) { return os << s.PixelSize; }

class DrawFramePen : public DrawFrameTest, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(DrawFramePen, FollowsThePixelSizeAndDimsBelowOnePixel) {
  const SizeCase& s = GetParam();
  world.S.TailTrail = sim::True;
  world.S.TailMax = 2;
  sim::Particle& p = Add(500, 400, s.PixelSize, 139, 139, 139);
  p.Trail[1] = {100, 100};
  p.Trail[0] = {100, 300};
  p.Trail[2] = {100, 500};
  Draw();
  EXPECT_EQ(window.DrawWidth(), s.Pen);
  if (s.Pen > 8) return;  // dots that cover the window have no colour or shape of their own
  EXPECT_EQ(window.Pixel(100, 100), Grey(s.TrailGrey));
  // The dot is the canvas's own dot of that pen width, at the particle's position.
  render::Canvas reference(1024, 768);
  reference.SetDrawWidth(s.Pen);
  reference.PSet(100, 100, 0xFFFFFF);
  reference.PSet(100, 300, 0xFFFFFF);
  reference.PSet(100, 500, 0xFFFFFF);
  reference.PSet(500, 400, 0xFFFFFF);
  EXPECT_EQ(Mask(window), Mask(reference));
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, DrawFramePen,
    ::testing::Values(SizeCase{1.0f, 1, 70},     // exactly one pixel: not dimmed
                      SizeCase{0.999f, 1, 69},   // just below: dimmed by 0.999
                      SizeCase{0.5f, 1, 35},     // 34.75
                      SizeCase{0.0f, 1, 32},     // mass 0: everything at the floor
                      SizeCase{1.4999f, 1, 70},  // rounds down to 1 but is not dimmed
                      SizeCase{1.5f, 2, 70}, SizeCase{2.5f, 2, 70}, SizeCase{3.5f, 4, 70},
                      SizeCase{4.0f, 4, 70}, SizeCase{7.5f, 8, 70},
                      SizeCase{40000.0f, 32000, 70}));  // capped below the surface's limit

TEST_F(DrawFrameTest, DimFactorCarriesOverToLaterParticlesUntilTheNextSubPixelOne) {
  const std::int16_t r = 200, g = 60, b = 256;
  Add(100, 100, 2.0f, r, g, b);
  Add(200, 100, 0.5f, r, g, b);
  Add(300, 100, 2.0f, r, g, b);
  Add(400, 100, 3.0f, r, g, b);
  Add(500, 100, 0.25f, r, g, b);
  Add(600, 100, 5.0f, r, g, b);
  Draw();
  // 256 draws as 255; halved, 60 gives 30, raised to the floor of 32.
  EXPECT_EQ(window.Pixel(100, 100), RGB(200, 60, 255));
  EXPECT_EQ(window.Pixel(200, 100), RGB(100, 32, 128));
  EXPECT_EQ(window.Pixel(300, 100), RGB(100, 32, 128));
  EXPECT_EQ(window.Pixel(400, 100), RGB(100, 32, 128));
  EXPECT_EQ(window.Pixel(500, 100), RGB(50, 32, 64));
  EXPECT_EQ(window.Pixel(600, 100), RGB(50, 32, 64));
  // The factor starts at 1 again in the next frame.
  world.Particles.erase(world.Particles.begin() + 1, world.Particles.end());
  Draw();
  EXPECT_EQ(window.Pixel(100, 100), RGB(200, 60, 255));
  EXPECT_EQ(window.Pixel(200, 100), Grey(0));
}

TEST_F(DrawFrameTest, AMassOfZeroDrawsItAndLaterParticlesAtTheFloor) {
  Add(100, 100, 0.0f, 256, 200, 128);
  Add(200, 100, 3.0f, 256, 200, 128);
  Add(300, 100, 0.75f, 256, 200, 128);
  Draw();
  EXPECT_EQ(window.Pixel(100, 100), Grey(32));
  EXPECT_EQ(window.Pixel(200, 100), Grey(32));
  EXPECT_EQ(window.Pixel(300, 100), RGB(192, 150, 96));
}

TEST_F(DrawFrameTest, ComponentsRoundHalfToEvenAfterDimming) {
  // 0.75 times 130 is 97.5 (to 98), times 138 is 103.5 (to 104), times 142 is 106.5 (to 106).
  Add(100, 100, 0.75f, 130, 138, 142);
  Draw();
  EXPECT_EQ(window.Pixel(100, 100), RGB(98, 104, 106));
}

TEST_F(DrawFrameTest, ExtremeMassesGiveABoundedPen) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    float Mass;
    int Pen;
  };
  for (const Case& c : {Case{std::numeric_limits<float>::max(), 32000}, Case{inf, 32000},
                        Case{nan, 1}}) {
    world.Particles.clear();
    sim::Particle& p = Add(512, 384, 1.0f, 128, 128, 128);
    p.Mass = c.Mass;
    Draw();
    EXPECT_EQ(window.DrawWidth(), c.Pen) << c.Mass;
    EXPECT_EQ(window.Pixel(512, 384), Grey(128)) << c.Mass;
  }
}

// Dot sizes stay in screen pixels whatever the window's scale and the screen's twips per pixel.
struct ScaleCase {
  const char* Name;
  int WindowWidth, WindowHeight;  // pixels
  float ScaleWidth, ScaleHeight;  // 0: pixel scale
  platform::ScreenMetrics Screen;
  float Diameter;  // of the particle, in scale units
  int Pen;
};
std::ostream& operator<<(std::ostream& os, const ScaleCase& s) { return os << s.Name; }

class DrawFrameScale : public DrawFrameTest, public ::testing::WithParamInterface<ScaleCase> {};

TEST_P(DrawFrameScale, DividesTheDiameterByUnitsPerPixel) {
  const ScaleCase& s = GetParam();
  window.Resize(s.WindowWidth, s.WindowHeight);
  if (s.ScaleWidth != 0) {
    window.SetScaleLeft(0);
    window.SetScaleTop(0);
    window.SetScaleWidth(s.ScaleWidth);
    window.SetScaleHeight(s.ScaleHeight);
  }
  screen = s.Screen;
  Add(10, 10, s.Diameter, 200, 200, 200);
  Draw();
  EXPECT_EQ(window.DrawWidth(), s.Pen);
}

INSTANTIATE_TEST_SUITE_P(
    Scales, DrawFrameScale,
    ::testing::Values(
        ScaleCase{"PixelScale", 1024, 768, 0, 0, {15360, 11520, 15, 15}, 6, 6},
        ScaleCase{"ZoomedOutTwice", 1024, 768, 2048, 1536, {15360, 11520, 15, 15}, 12, 6},
        ScaleCase{"ZoomedIn", 1024, 768, 256, 192, {15360, 11520, 15, 15}, 6, 24},
        // Only the diagonal counts: a 4:3 box on a wide screen.
        ScaleCase{"WideScreen", 1920, 1080, 1920, 1440, {28800, 16200, 15, 15}, 10, 9},
        // A window of half the screen's size (not full screen) has half a unit per pixel.
        ScaleCase{"HalfWindow", 512, 384, 0, 0, {15360, 11520, 15, 15}, 3, 6},
        // 120 dots per inch: 12 twips a pixel.
        ScaleCase{"TwelveTwips", 1024, 768, 0, 0, {12288, 9216, 12, 12}, 40, 40},
        ScaleCase{"MixedTwips", 1024, 768, 0, 0, {12288, 11520, 12, 15}, 40, 40}));

// --- Trails --------------------------------------------------------------------------------

struct TrailCase {
  std::int16_t TailTrail;
  float PixelSize;
  std::vector<Colour> Expected;  // by trail index k, newest first
};
std::ostream& operator<<(std::ostream& os, const TrailCase& t) {
  return os << "TailTrail " << t.TailTrail << ", size " << t.PixelSize;
}

class DrawFrameTrail : public DrawFrameTest, public ::testing::WithParamInterface<TrailCase> {};

TEST_P(DrawFrameTrail, FadesLinearlyFromTheDotColourToTheFloor) {
  const TrailCase& t = GetParam();
  world.S.TailTrail = t.TailTrail;
  world.S.TailMax = 4;
  sim::Particle& p = Add(600, 600, t.PixelSize, 200, 138, 64);
  for (int k = 0; k <= 4; ++k) p.Trail[k] = {100.0f + 100.0f * k, 100.0f};
  Draw();
  for (int k = 0; k <= 4; ++k) {
    EXPECT_EQ(window.Pixel(100 + 100 * k, 100), t.Expected[k]) << "trail point " << k;
  }
  // Trail points use the particle's own pen.
  render::Canvas reference(1024, 768);
  reference.SetDrawWidth(window.DrawWidth());
  for (int k = 0; k <= 4; ++k) reference.PSet(100.0f + 100.0f * k, 100.0f, 0xFFFFFF);
  reference.PSet(600, 600, 0xFFFFFF);
  EXPECT_EQ(Mask(window), Mask(reference));
}

INSTANTIATE_TEST_SUITE_P(
    Ramps, DrawFrameTrail,
    ::testing::Values(
        // 138 / 4 is 34.5 a step: 34.5 rounds to 34, 103.5 to 104.
        TrailCase{sim::True, 3.0f,
                  {RGB(200, 138, 64), RGB(150, 104, 48), RGB(100, 69, 32), RGB(50, 34, 32),
                   Grey(32)}},
        // Any non-zero flag draws trails.
        TrailCase{1, 3.0f,
                  {RGB(200, 138, 64), RGB(150, 104, 48), RGB(100, 69, 32), RGB(50, 34, 32),
                   Grey(32)}},
        // Dimmed by a sub-pixel size, after the ramp: 103.5 x 0.5 = 51.75, 34.5 x 0.5 = 17.25.
        TrailCase{sim::True, 0.5f,
                  {RGB(100, 69, 32), RGB(75, 52, 32), RGB(50, 34, 32), RGB(32, 32, 32),
                   Grey(32)}}));

TEST_F(DrawFrameTest, TrailsOffDrawOnlyTheDots) {
  world.S.TailTrail = 0;
  world.S.TailMax = 3;
  sim::Particle& p = Add(600, 600, 2.0f, 200, 200, 200);
  for (int k = 0; k <= 3; ++k) p.Trail[k] = {100.0f + 50 * k, 100.0f};
  Draw();
  EXPECT_EQ(CountMarked(window), 4);  // the 2 x 2 dot
  EXPECT_EQ(window.Pixel(600, 600), Grey(200));
}

TEST_F(DrawFrameTest, UnfilledTrailPointsAreDrawnAtTheOffsetOldestFirst) {
  world.S.TailTrail = sim::True;
  world.S.CenterCamera = sim::True;
  world.S.TailMax = 3;
  centerX = 412;  // offset 512 - 412 = 100
  centerY = 334;  // offset 384 - 334 = 50
  for (bool merge : {true, false}) {
    world.Particles.clear();
    window.SetMergePen(merge);
    sim::Particle& p = Add(300, 300, 1.0f, 240, 150, 96);
    p.Trail[0] = {290, 300};  // the only point recorded since the spawn
    Draw();
    EXPECT_EQ(window.Pixel(400, 350), RGB(240, 150, 96));
    EXPECT_EQ(window.Pixel(390, 350), RGB(240, 150, 96));
    // k = 3, 2, 1 at (0, 0) + offset: (32, 32, 32), (80, 50, 32), (160, 100, 64). The merge pen
    // ORs them; the replacing pen leaves the last drawn, the newest of the three.
    EXPECT_EQ(window.Pixel(100, 50), merge ? RGB(240, 118, 96) : RGB(160, 100, 64));
    EXPECT_EQ(window.Pixel(0, 0), Grey(0));
    EXPECT_EQ(CountMarked(window), 3);
  }
}

TEST_F(DrawFrameTest, AOnePointTrailTakesTheDotsColourAndTheFrameGoesOn) {
  world.S.TailTrail = sim::True;
  world.S.TailMax = 0;
  sim::Particle& first = Add(300, 300, 0.5f, 200, 100, 64);
  first.Trail[0] = {50, 60};
  sim::Particle& second = Add(400, 300, 2.0f, 256, 140, 140);
  second.Trail[0] = {70, 60};
  Draw();
  // The particle's own colour times DimFactor, as the ramp gives its newest point.
  EXPECT_EQ(window.Pixel(50, 60), RGB(100, 50, 32));
  EXPECT_EQ(window.Pixel(300, 300), RGB(100, 50, 32));
  EXPECT_EQ(window.Pixel(70, 60), RGB(128, 70, 70));
  EXPECT_EQ(window.Pixel(400, 300), RGB(128, 70, 70));
  EXPECT_EQ(CountMarked(window), 1 + 1 + 4 + 4);
}

TEST_F(DrawFrameTest, ANegativeTailMaxDrawsNoTrail) {
  world.S.TailTrail = sim::True;
  world.S.TailMax = -1;
  Add(300, 300, 1.0f, 200, 200, 200);
  ASSERT_TRUE(world.Particles[0].Trail.empty());
  Draw();
  EXPECT_EQ(CountMarked(window), 1);
  EXPECT_EQ(window.Pixel(300, 300), Grey(200));
}

// --- Centre offset -------------------------------------------------------------------------

struct OffsetCase {
  int WindowWidth;
  float CenterX;
  int Offset;
};
std::ostream& operator<<(std::ostream& os, const OffsetCase& o) {
  return os << "width " << o.WindowWidth << ", centre " << std::setprecision(9) << o.CenterX;
}

class DrawFrameOffset : public DrawFrameTest, public ::testing::WithParamInterface<OffsetCase> {};

TEST_P(DrawFrameOffset, IsRoundedHalfToEvenInSinglePrecision) {
  const OffsetCase& o = GetParam();
  window.Resize(o.WindowWidth, o.WindowWidth);
  screen = {o.WindowWidth * 15.0f, o.WindowWidth * 15.0f, 15, 15};  // one unit per pixel
  world.S.CenterCamera = sim::True;
  centerX = o.CenterX;
  centerY = o.CenterX;
  Add(200, 200, 1.0f, 255, 255, 255);
  Draw();
  const int at = 200 + o.Offset;
  EXPECT_EQ(window.Pixel(at, at), Grey(255));
  EXPECT_EQ(CountMarked(window), 1);
  EXPECT_EQ(centerX, o.CenterX);  // only read
}

INSTANTIATE_TEST_SUITE_P(
    Offsets, DrawFrameOffset,
    ::testing::Values(OffsetCase{1024, 511.5f, 0},   // 0.5 rounds to 0
                      OffsetCase{1024, 510.5f, 2},   // 1.5 rounds to 2
                      OffsetCase{1024, 509.5f, 2},   // 2.5 rounds to 2
                      OffsetCase{1024, 513.5f, -2},  // -1.5 rounds to -2
                      OffsetCase{1024, 100.25f, 412},
                      OffsetCase{1023, 0.0f, 512},   // 511.5 rounds to 512
                      OffsetCase{1021, 0.0f, 510},   // 510.5 rounds to 510
                      // 512 - 0.50000006 is 511.49999994, which single precision rounds to
                      // 511.5 and then to 512; in double it would round to 511.
                      OffsetCase{1024, 0.50000006f, 512}));

TEST_F(DrawFrameTest, TheCentreIsIgnoredWithoutTheCentreCamera) {
  centerX = 12;
  centerY = 34;
  Add(200, 200, 1.0f, 255, 255, 255);
  Draw();
  EXPECT_EQ(window.Pixel(200, 200), Grey(255));
}

// --- Merge pen, clear, population bounds ------------------------------------------------------

TEST_F(DrawFrameTest, DotsAreOredOverALightBackgroundAndOverEachOther) {
  window.SetBackColor(Grey(0x80));
  Add(100, 100, 1.0f, 0x41, 0x30, 0xC0);
  Add(100, 100, 1.0f, 0x24, 0x4F, 0x21);
  Draw();
  EXPECT_EQ(window.Pixel(100, 100), RGB(0xE5, 0xFF, 0xE1));
  EXPECT_EQ(window.Pixel(101, 100), Grey(0x80));
  // With the replacing pen, later particles are drawn over earlier ones.
  window.SetMergePen(false);
  Draw();
  EXPECT_EQ(window.Pixel(100, 100), RGB(0x24, 0x4F, 0x21));
}

TEST_F(DrawFrameTest, AnEmptyPopulationOnlyClears) {
  window.SetBackColor(Grey(3));
  window.SetDrawWidth(9);
  window.PSet(50, 50, 0xFFFFFF);
  world.S.TailTrail = sim::True;
  ASSERT_TRUE(world.Particles.empty());
  Draw();  // ParticleMax -1
  EXPECT_EQ(world.S.ParticleMax, -1);
  EXPECT_EQ(CountMarked(window), 0);
  EXPECT_EQ(window.Pixel(50, 50), Grey(3));
  EXPECT_EQ(window.DrawWidth(), 9);
}

TEST_F(DrawFrameTest, OnlyLiveParticlesAreDrawn) {
  Add(100, 100, 1.0f, 200, 200, 200);
  Add(200, 100, 1.0f, 200, 200, 200);
  Add(300, 100, 1.0f, 200, 200, 200);
  world.S.ParticleMax = 1;  // merging lowered the bound; slot 2 is stale
  DrawFrame(window, screen, world, centerX, centerY);
  EXPECT_EQ(window.Pixel(200, 100), Grey(200));
  EXPECT_EQ(window.Pixel(300, 100), Grey(0));
  EXPECT_EQ(CountMarked(window), 2);
}

TEST_F(DrawFrameTest, FarAwayAndNonFinitePositionsLeaveNoMark) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  world.S.TailTrail = sim::True;
  world.S.TailMax = 1;
  sim::Particle& a = Add(3e38f, -3e38f, 40000.0f, 200, 200, 200);
  a.Trail[0] = {inf, 0};
  a.Trail[1] = {nan, nan};
  Add(-inf, 100, 3.0f, 200, 200, 200).Trail = {{-inf, -inf}, {nan, 0}};
  Add(100, nan, 3.0f, 200, 200, 200).Trail = {{0, inf}, {-3e38f, 3e38f}};
  sim::Particle& d = Add(2.5e9f, 2.5e9f, 40000.0f, 200, 200, 200);
  d.Trail = {{-2.5e9f, 0}, {0, 2.5e9f}};
  Draw();
  EXPECT_EQ(CountMarked(window), 0);
}

}  // namespace
}  // namespace render
