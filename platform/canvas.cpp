/*
 * Keeps a picture as a row-by-row array of packed colours and draws round dots on it, given in
 * user coordinates that the scale fields map to pixels. Resizing, filling and drawing a dot that
 * reaches the canvas each advance generation_, so a changed count marks a possibly changed
 * picture.
 */
#include "platform/canvas.h"

#include <algorithm>
#include <cmath>

namespace platform {

Colour RGB(int r, int g, int b) {
  auto clamp = [](int c) { return static_cast<Colour>(std::clamp(c, 0, 255)); };
  // Red takes the lowest byte: RGB(255, 128, 0) gives 0x0080FF.
  return clamp(r) | (clamp(g) << 8) | (clamp(b) << 16);
}

void Canvas::Resize(int pixelWidth, int pixelHeight) {
  width_ = std::max(pixelWidth, 0);
  height_ = std::max(pixelHeight, 0);
  // The old picture is dropped, not rescaled.
  pixels_.assign(static_cast<std::size_t>(width_) * height_, backColor_);
  // Mode 3 keeps one user unit per pixel, so its scale must follow the new size; a scale set by
  // hand stays as it was.
  if (scaleMode_ == 3) SetScaleMode(3);
  ++generation_;
}

void Canvas::SetScaleMode(int mode) {
  scaleMode_ = mode;
  if (mode == 3) {
    scaleLeft_ = 0;
    scaleTop_ = 0;
    scaleWidth_ = static_cast<float>(width_);
    scaleHeight_ = static_cast<float>(height_);
  }
}

// Setting any one scale value leaves mode 3, so a later Resize no longer overwrites it.
void Canvas::SetScaleLeft(float v) { scaleMode_ = 0; scaleLeft_ = v; }
void Canvas::SetScaleTop(float v) { scaleMode_ = 0; scaleTop_ = v; }
void Canvas::SetScaleWidth(float v) { scaleMode_ = 0; scaleWidth_ = v; }
void Canvas::SetScaleHeight(float v) { scaleMode_ = 0; scaleHeight_ = v; }

void Canvas::SetDrawWidth(double width) {
  const double w = std::nearbyint(width);
  // Written negated so that NaN also ends up as 1.
  if (!(w >= 1)) drawWidth_ = 1;
  else drawWidth_ = static_cast<int>(std::min(w, 32767.0));
}

void Canvas::PSet(float x, float y, Colour colour) {
  if (width_ == 0 || height_ == 0) return;
  // The user rectangle maps onto the whole client area; a degenerate scale maps nothing.
  const double px = (static_cast<double>(x) - scaleLeft_) * width_ / scaleWidth_;
  const double py = (static_cast<double>(y) - scaleTop_) * height_ / scaleHeight_;
  if (!std::isfinite(px) || !std::isfinite(py)) return;

  // The dot is the disc inscribed in a DrawWidth-square box of whole pixels, the box placed so
  // that its centre is nearest the point. A width of 1 is the pixel that holds the point.
  const double d = drawWidth_;
  const double x0 = std::floor(px - d / 2 + 0.5);
  const double y0 = std::floor(py - d / 2 + 0.5);
  // Dots wholly outside stop here, which also keeps huge coordinates from the int casts below.
  if (x0 >= width_ || y0 >= height_ || x0 + d <= 0 || y0 + d <= 0) return;
  const double cx = x0 + d / 2;
  const double cy = y0 + d / 2;
  const double r2 = (d / 2) * (d / 2);

  const int rowFirst = static_cast<int>(std::max(y0, 0.0));
  const int rowLast = static_cast<int>(std::min(y0 + d, static_cast<double>(height_))) - 1;
  for (int iy = rowFirst; iy <= rowLast; ++iy) {
    const double dy = iy + 0.5 - cy;
    // Half the disc's chord at this row's pixel centres: width 4 gives rows of 2, 4, 4 and 2
    // pixels.
    const double half = std::sqrt(std::max(r2 - dy * dy, 0.0));
    const double first = std::max(std::ceil(cx - half - 0.5), std::max(x0, 0.0));
    const double last = std::min(std::floor(cx + half - 0.5), std::min(x0 + d, static_cast<double>(width_)) - 1);
    if (first > last) continue;
    Colour* row = pixels_.data() + static_cast<std::size_t>(iy) * width_;
    const int a = static_cast<int>(first);
    const int b = static_cast<int>(last);
    if (mergePen_) {
      // Overlapping dots combine their bits: 0x0000FF over 0x00FF00 leaves 0x00FFFF.
      for (int ix = a; ix <= b; ++ix) row[ix] |= colour;
    } else {
      std::fill(row + a, row + b + 1, colour);
    }
  }
  ++generation_;
}

void Canvas::Fill(Colour colour) {
  std::fill(pixels_.begin(), pixels_.end(), colour);
  ++generation_;
}

void Canvas::Cls() { Fill(backColor_); }

// Changing the background also erases the picture.
void Canvas::SetBackColor(Colour colour) {
  backColor_ = colour;
  Fill(colour);
}

}  // namespace platform
