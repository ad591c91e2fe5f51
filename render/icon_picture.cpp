#include "render/icon_picture.h"

#include <algorithm>
#include <cassert>
#include <cmath>

#include "render/canvas.h"

namespace render {
namespace {

// A point of the scene, in units of the icon's side, origin top left.
struct Point {
  float X, Y;
};

struct Rgb {
  int R, G, B;
};

// The night behind the particles, and the colour of the light around the merged dot.
constexpr Rgb Background{9, 11, 28};
constexpr Rgb GlowPeak{72, 74, 128};

// A particle's path over its last moments, a quadratic curve from its oldest trail point to the
// particle, and its colour. The two merging particles are cyan and orange: ORed together, as the
// saver's merge pen combines them, they give a near-white (255, 248, 255).
//
// Below its least widths, in icon pixels, a trail stops reading at 16 and 32 pixels: it is
// widened to them there, so the small icons keep the large one's shapes, only bolder.
struct Trail {
  Point From, Control, To;
  Rgb Colour;
  float TailWidth, HeadWidth;  // units of the side
  float LeastTail, LeastHead;  // icon pixels
};

constexpr Point Merged{0.64f, 0.38f};
constexpr Trail CyanTrail{{0.10f, 0.88f}, {0.16f, 0.34f}, Merged, {0, 200, 255}, 0.02f, 0.10f, 0.9f, 2.2f};
constexpr Trail OrangeTrail{{0.60f, 0.94f}, {0.98f, 0.80f}, Merged, {255, 120, 0}, 0.02f, 0.10f, 0.9f, 2.2f};
constexpr Trail VioletTrail{{0.88f, 0.16f}, {0.54f, 0.02f}, {0.27f, 0.20f}, {190, 110, 255}, 0.012f, 0.075f, 0.7f, 1.5f};
// Each of the two dots that make the merged one, and the lone particle's dot: width in units of
// the side and least width in icon pixels.
constexpr float MergedWidth = 0.19f;
constexpr float MergedLeast = 3.2f;
constexpr float MergedOffset = 0.022f;
constexpr float LoneWidth = 0.094f;
constexpr float LoneLeast = 2.2f;

// The rounded square: its margin (rounded down to whole icon pixels, so that the small icons'
// edges are sharp) and the radius of its corners, in units of the side, and a rim a little
// lighter than the night, so that the square's edge shows on a dark desktop too.
constexpr float Margin = 1.0f / 32;
constexpr float CornerRadius = 0.19f;
constexpr float RimWidth = 1.0f / 80;
constexpr float LeastRim = 0.6f;  // icon pixels
constexpr Rgb Rim{46, 52, 100};

Colour Mix(Rgb from, Rgb to, float f) {
  auto mix = [f](int a, int b) { return static_cast<int>(std::lround(a + (b - a) * f)); };
  return RGB(mix(from.R, to.R), mix(from.G, to.G), mix(from.B, to.B));
}

// The trail's brightness at s along it: s^1.75, rising slowly from the tail. Square roots and
// products only: each is one correctly rounded operation, so every processor and library gives
// these bits, where std::pow's last bit is the library's own (glibc picks a fused multiply-add
// variant on some x86 processors, and AArch64's uses one always).
float Brightness(float s) {
  const float root = std::sqrt(s);
  return s * root * std::sqrt(root);
}

// The length of (dx, dy), for the same reason in place of std::hypot: squares of singles are
// exact in double, and their sum and its root round once each.
float Length(float dx, float dy) {
  return static_cast<float>(std::sqrt(static_cast<double>(dx) * dx + static_cast<double>(dy) * dy));
}

Point On(const Trail& t, float s) {
  const float u = 1 - s;
  return {u * u * t.From.X + 2 * u * s * t.Control.X + s * s * t.To.X,
          u * u * t.From.Y + 2 * u * s * t.Control.Y + s * s * t.To.Y};
}

// Draws on a canvas whose user scale is the unit square, scale canvas pixels to an icon pixel.
class Painter {
 public:
  Painter(Canvas& canvas, int side, int scale) : canvas_(canvas), side_(side), scale_(scale) {}

  // Sets the pen to a width in units of the side, at least least icon pixels.
  void Pen(float units, float least) {
    canvas_.SetDrawWidth(std::max(units * side_, least) * scale_);
  }

  // Rings of light around a point, wide and faint to narrow and bright: each replaces the part
  // of the one before it that it covers, so the light rises towards the centre.
  void Glow(Point at, float radius, Rgb peak) {
    canvas_.SetMergePen(false);
    constexpr int Rings = 48;
    for (int i = 0; i < Rings; ++i) {
      const float f = static_cast<float>(i + 1) / Rings;
      Pen(2 * radius * (1 - f) + 0.01f, 0);
      canvas_.PSet(at.X, at.Y, Mix(Background, peak, f * f));
    }
  }

  // The trail as the saver paints one: dots from the oldest to the newest, each a little wider
  // and brighter than the one before it, the newest on top.
  void Paint(const Trail& t) {
    canvas_.SetMergePen(false);
    // One dot per canvas pixel along the path is enough for a smooth band.
    const float length = Length(t.To.X - t.From.X, t.To.Y - t.From.Y) * 1.5f;
    const int dots = std::max(8, static_cast<int>(length * side_ * scale_));
    for (int k = 0; k <= dots; ++k) {
      const float s = static_cast<float>(k) / dots;
      Pen(t.TailWidth + (t.HeadWidth - t.TailWidth) * s, t.LeastTail + (t.LeastHead - t.LeastTail) * s);
      const Point p = On(t, s);
      canvas_.PSet(p.X, p.Y, Mix(Background, t.Colour, Brightness(s)));
    }
  }

  // A particle's dot, ORed into what lies below as the saver's merge pen does.
  void Dot(Point at, float width, float least, Rgb colour) {
    canvas_.SetMergePen(true);
    Pen(width, least);
    canvas_.PSet(at.X, at.Y, RGB(colour.R, colour.G, colour.B));
  }

 private:
  Canvas& canvas_;
  int side_;
  int scale_;
};

// How far a point, in units of the side, lies inside the rounded square's edge (negative:
// outside it).
float Inside(float x, float y, float margin) {
  const float lo = margin + CornerRadius;
  const float hi = 1 - margin - CornerRadius;
  const float dx = std::max({lo - x, 0.0f, x - hi});
  const float dy = std::max({lo - y, 0.0f, y - hi});
  if (dx > 0 && dy > 0) return CornerRadius - Length(dx, dy);
  return std::min({x - margin, 1 - margin - x, y - margin, 1 - margin - y});
}

}  // namespace

IconImage DrawAppIcon(int side) {
  assert(side >= 1);
  // Canvas pixels per icon pixel: enough that every edge averages over many of them (64 at
  // least up to 256 pixels), and the canvas at most some 2048 pixels wide beyond that, a few
  // megabytes.
  const int scale = std::max({2, 1024 / side, std::min(8, 2048 / side)});
  const int wide = side * scale;
  Canvas canvas(wide, wide);
  canvas.SetBackColor(RGB(Background.R, Background.G, Background.B));
  canvas.SetScaleWidth(1);
  canvas.SetScaleHeight(1);

  Painter painter(canvas, side, scale);
  painter.Glow(Merged, 0.36f, GlowPeak);
  painter.Paint(VioletTrail);
  painter.Paint(OrangeTrail);
  painter.Paint(CyanTrail);
  painter.Dot(VioletTrail.To, LoneWidth, LoneLeast, VioletTrail.Colour);
  painter.Dot({Merged.X - MergedOffset, Merged.Y + MergedOffset}, MergedWidth, MergedLeast, CyanTrail.Colour);
  painter.Dot({Merged.X + MergedOffset, Merged.Y - MergedOffset}, MergedWidth, MergedLeast, OrangeTrail.Colour);

  // Each icon pixel: the share of its canvas pixels on the square is its alpha, their mean its
  // colour, with the rim's colour for those near the edge.
  const float margin = std::floor(Margin * side) / side;
  const float rim = std::max(RimWidth, LeastRim / side);
  const Colour rimColour = RGB(Rim.R, Rim.G, Rim.B);
  IconImage image;
  image.Side = side;
  image.Rgba.assign(static_cast<std::size_t>(side) * side * 4, 0);
  for (int y = 0; y < side; ++y) {
    for (int x = 0; x < side; ++x) {
      int inside = 0;
      long r = 0, g = 0, b = 0;
      for (int sy = 0; sy < scale; ++sy) {
        for (int sx = 0; sx < scale; ++sx) {
          const int cx = x * scale + sx;
          const int cy = y * scale + sy;
          const float in = Inside((cx + 0.5f) / wide, (cy + 0.5f) / wide, margin);
          if (in < 0) continue;
          const Colour c = in < rim ? rimColour : canvas.Pixel(cx, cy);
          ++inside;
          r += c & 0xFF;
          g += (c >> 8) & 0xFF;
          b += (c >> 16) & 0xFF;
        }
      }
      if (inside == 0) continue;
      std::uint8_t* px = &image.Rgba[(static_cast<std::size_t>(y) * side + x) * 4];
      px[0] = static_cast<std::uint8_t>((r + inside / 2) / inside);
      px[1] = static_cast<std::uint8_t>((g + inside / 2) / inside);
      px[2] = static_cast<std::uint8_t>((b + inside / 2) / inside);
      px[3] = static_cast<std::uint8_t>((255 * inside + scale * scale / 2) / (scale * scale));
    }
  }
  return image;
}

}  // namespace render
