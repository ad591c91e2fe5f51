// DrawFrame against the plain reading of the frame rule, every value formed as the rule says
// it and every dot drawn as soon as it is known: the same pixels, the same pen width and the
// same count of image changes, on random populations, with the merge pen on and off.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "render/canvas.h"
#include "platform/services.h"
#include "render/draw_frame.h"
#include "sim/numeric.h"
#include "sim/particle.h"

namespace render {
namespace {

// The rule step by step, each dot drawn as soon as it is known.
int Component(double v) {
  // The negated test also catches NaN, which fails every comparison, so it becomes 32 before the
  // cast to int, where it would be undefined.
  if (!(v >= 32.0)) v = 32.0;
  return static_cast<int>(sim::RoundHalfEven(v));
}

void ReferenceFrame(render::Canvas& Window, const platform::ScreenMetrics& screen,
                    const sim::World& w, float CenterX, float CenterY) {
  const double high = static_cast<double>(screen.Height) / screen.TwipsPerPixelY;
  const double wide = static_cast<double>(screen.Width) / screen.TwipsPerPixelX;
  const float ScreenDiagonal = sim::Sng(std::sqrt(high * high + wide * wide));
  const double sw = Window.ScaleWidth();
  const double sh = Window.ScaleHeight();
  const float WindowDiagonal = sim::Sng(std::sqrt(sw * sw + sh * sh));
  // Scale units covered by one screen pixel. The plain cases give 1; the stretched ones about 1.7,
  // so a disc 3.4 units across gets a 2-pixel pen.
  const float UnitsPerPixel = WindowDiagonal / ScreenDiagonal;
  float OffsetX = 0, OffsetY = 0;
  if (w.S.CenterCamera != 0) {
    // The offset is a whole number of units, ties going to even: 320 / 2 - 140.5 is 19.5, which
    // gives 20.
    OffsetX = sim::Sng(sim::RoundHalfEven(Window.ScaleWidth() / 2.0f - CenterX));
    OffsetY = sim::Sng(sim::RoundHalfEven(Window.ScaleHeight() / 2.0f - CenterY));
  }
  Window.Cls();
  // Lives outside the loop because a sub-pixel particle's factor stays in force for those after
  // it: sizes 2, 0.5 and 3 are drawn at 1, 0.5 and 0.5. Particle order therefore affects colours.
  float DimFactor = 1;
  for (int i = 0; i <= w.S.ParticleMax; ++i) {
    const sim::Particle& P = w.Particles[static_cast<std::size_t>(i)];
    // Mass is the area of a disc: 5 gives 2 * sqrt(5 / pi), about 2.52 units. The root is taken in
    // double and narrowed once.
    const float Diameter = sim::Sng(2.0 * std::sqrt(static_cast<double>(P.Mass) / sim::Pi));
    const float PixelSize = Diameter / UnitsPerPixel;
    float pen;
    if (sim::Int(PixelSize) == 0) {
      DimFactor = PixelSize;
      pen = 1;
    } else {
      pen = PixelSize;
    }
    if (pen > 32000.0f) pen = 32000.0f;
    // Set before the trail so that its points share the dot's pen. The last particle's width
    // remains after the frame, and the test compares it.
    Window.SetDrawWidth(pen);
    auto dot = [&](std::int16_t c) { return Component(static_cast<float>(c) * DimFactor); };
    const render::Colour dotColour = render::RGB(dot(P.Red), dot(P.Green), dot(P.Blue));
    if (w.S.TailTrail != 0) {
      const std::int16_t tailMax = w.S.TailMax;
      // Oldest point first and the dot last, so with the replacing pen newer marks cover older
      // ones.
      for (int k = tailMax; k >= 0; --k) {
        const float age = static_cast<float>(tailMax - k);
        auto trail = [&](std::int16_t c) {
          // The ramp runs from 0 at the oldest point to the full component at k = 0: with c = 180
          // and tailMax = 9, k = 6 has age 3 and gives 60 before dimming. Keep this order of
          // operations, as another could round differently.
          return Component(((static_cast<double>(c) / tailMax) * age) * DimFactor);
        };
        // With tailMax 0 the ramp would be c / 0 * 0, a NaN that Component turns into 32, so the
        // single point takes the dot's colour instead.
        const render::Colour colour =
            tailMax == 0 ? dotColour : render::RGB(trail(P.Red), trail(P.Green), trail(P.Blue));
        const sim::TrailPoint& t = P.Trail[static_cast<std::size_t>(k)];
        Window.PSet(OffsetX + t.X, OffsetY + t.Y, colour);
      }
    }
    Window.PSet(OffsetX + P.X, OffsetY + P.Y, dotColour);
  }
}

struct FrameCase {
  std::string name;
  int count;
  std::int16_t tailMax;
  std::int16_t tailTrail;
  std::int16_t centre;
  bool mergePen;
  bool stretched;  // a user scale, as stretch-to-fit sets
  int width;
  int height;
};

const FrameCase kCases[] = {
    {"MergeTrails", 300, 9, -1, 0, true, false, 320, 200},
    {"MergeTrailsCentred", 300, 5, -1, -1, true, false, 320, 200},
    {"MergeNoTrails", 2000, 3, 0, 0, true, false, 320, 200},
    {"MergeOnePointTrail", 200, 0, -1, 0, true, false, 160, 120},
    {"MergeStretched", 400, 7, 1, 0, true, true, 320, 200},
    // Trails of 50 points, as the saver's longest ordinary trails.
    {"MergeLongTrails", 2000, 49, -1, 0, true, false, 200, 150},
    {"ReplaceTrails", 300, 9, -1, 0, false, false, 320, 200},
    {"ReplaceStretched", 300, 4, -1, -1, false, true, 320, 200},
};

void PrintTo(const FrameCase& c, std::ostream* os) { *os << c.name; }

sim::World Population(const FrameCase& c, std::uint32_t seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> dist(0, 1);
  auto unit = [&] { return dist(rng); };
  sim::World w;
  w.S.ParticleMax = static_cast<std::int16_t>(c.count - 1);
  w.S.TailMax = c.tailMax;
  w.S.TailTrail = c.tailTrail;
  w.S.CenterCamera = c.centre;
  for (int i = 0; i < c.count; ++i) {
    sim::Particle p;
    // Spans -0.15 to 1.15 of the width, so in an unscaled, uncentred window some dots fall across
    // or beyond the edges.
    p.X = (unit() * 1.3f - 0.15f) * static_cast<float>(c.width);
    p.Y = (unit() * 1.3f - 0.15f) * static_cast<float>(c.height);
    // Sub-pixel particles dim those after them; a few heavy ones draw wide pens.
    const unsigned kind = rng() % 10;
    // At one unit per pixel, kind 0 stays under 0.8 pixels and kind 1 runs from about 8 to 80.
    p.Mass = kind == 0 ? unit() * 0.5f : kind == 1 ? 50 + unit() * 5000 : unit() * 5;
    // The range is 128 to 256 inclusive, so it reaches one past a byte's maximum.
    p.Red = static_cast<std::int16_t>(128 + rng() % 129);
    p.Green = static_cast<std::int16_t>(128 + rng() % 129);
    p.Blue = static_cast<std::int16_t>(128 + rng() % 129);
    // Indices 0 to tailMax are all read, hence the extra point.
    p.Trail.resize(static_cast<std::size_t>(c.tailMax) + 1);
    float x = p.X, y = p.Y;
    for (sim::TrailPoint& t : p.Trail) {
      x -= unit() * 6 - 3;
      y -= unit() * 6 - 3;
      t = sim::TrailPoint{x, y};
    }
    w.Particles.push_back(p);
  }
  return w;
}

class DrawFrameOrder : public ::testing::TestWithParam<FrameCase> {};

TEST_P(DrawFrameOrder, GivesThePixelsOfThePlainRule) {
  const FrameCase& c = GetParam();
  const platform::ScreenMetrics screen{static_cast<float>(c.width * 15), static_cast<float>(c.height * 15), 15, 15};
  for (std::uint32_t seed = 1; seed <= 3; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    const sim::World w = Population(c, seed);
    render::Canvas expected(c.width, c.height);
    render::Canvas actual(c.width, c.height);
    for (render::Canvas* window : {&expected, &actual}) {
      window->SetMergePen(c.mergePen);
      window->SetBackColor(render::RGB(3, 3, 3));
      if (c.stretched) {
        window->SetScaleLeft(-100.5f);
        window->SetScaleTop(-40.25f);
        window->SetScaleWidth(static_cast<float>(c.width) * 1.7f);
        window->SetScaleHeight(static_cast<float>(c.height) * 1.7f);
      }
      window->SetDrawWidth(5);  // a stale pen from before the frame
    }
    const float centerX = 140.5f, centerY = 90.25f;
    ReferenceFrame(expected, screen, w, centerX, centerY);
    // One baseline serves both canvases because the same calls set them up.
    const std::uint64_t before = actual.Generation();
    DrawFrame(actual, screen, w, centerX, centerY);
    EXPECT_TRUE(expected.Pixels() == actual.Pixels()) << "the images differ";
    EXPECT_EQ(expected.DrawWidth(), actual.DrawWidth());
    EXPECT_EQ(expected.Generation() - before, actual.Generation() - before);
  }
}

// The case name becomes part of the test name, so it must be unique and free of spaces and
// punctuation.
INSTANTIATE_TEST_SUITE_P(Cases, DrawFrameOrder, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace render
