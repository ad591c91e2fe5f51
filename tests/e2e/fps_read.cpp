// vornel-fps-read W H: reads the frame-rate box from a picture of the saver, W x H pixels of
// 8-bit RGB on standard input (ImageMagick's "rgb:-"), with the font the program draws it in.
// Prints the box's two lines; exits 0 when both read as the box's text, 1 when the corner holds
// anything else (particles, black, a cell that is neither the box's ground nor its text), 2 on
// a bad call.

#include <array>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "render/fps_overlay.h"

namespace {

struct Picture {
  int W = 0, H = 0;
  std::vector<unsigned char> Rgb;
  // 1 text, 0 ground, -1 neither: what a screenshot of a 24-bit screen makes of the colours.
  int Kind(int x, int y) const {
    const unsigned char* p = &Rgb[(static_cast<std::size_t>(y) * W + x) * 3];
    if (p[0] > 200 && p[1] > 200 && p[2] > 200) return 1;
    if (p[0] < 24 && p[1] < 24 && p[2] < 24) return 0;
    return -1;
  }
};

// The characters of one line of the box, '?' for a cell that is no glyph; empty when a cell
// is not made of the box's two colours.
bool ReadLine(const Picture& pic, const render::Rect& box, int cell, int line, std::string& out) {
  const std::string known = "0123456789FPSCU:.%- ";
  const int top = box.Y + (render::BoxMargin + line * render::LineAdvance) * cell;
  for (int i = 0;; ++i) {
    const int left = box.X + (render::BoxMargin + i * render::CharAdvance) * cell;
    if (left + render::GlyphColumns * cell > box.X + box.W) break;
    std::array<std::uint8_t, 7> rows{};
    for (int r = 0; r < render::GlyphRows; ++r) {
      for (int c = 0; c < render::GlyphColumns; ++c) {
        const int x = left + c * cell;
        const int y = top + r * cell;
        if (x < 0 || y < 0 || x + cell > pic.W || y + cell > pic.H) return false;
        const int kind = pic.Kind(x, y);
        // Every pixel of a cell alike, or it is no cell of the font.
        for (int dy = 0; dy < cell; ++dy) {
          for (int dx = 0; dx < cell; ++dx) {
            if (pic.Kind(x + dx, y + dy) != kind) return false;
          }
        }
        if (kind < 0) return false;
        if (kind == 1) rows[r] = static_cast<std::uint8_t>(rows[r] | (1 << (render::GlyphColumns - 1 - c)));
      }
    }
    char found = '?';
    for (char k : known) {
      if (*render::Glyph(k) == rows) found = k;
    }
    out += found;
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: vornel-fps-read WIDTH HEIGHT < picture.rgb\n";
    return 2;
  }
  Picture pic;
  pic.W = std::atoi(argv[1]);
  pic.H = std::atoi(argv[2]);
  pic.Rgb.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
  if (pic.W <= 0 || pic.H <= 0 || pic.Rgb.size() != static_cast<std::size_t>(pic.W) * pic.H * 3) {
    std::cerr << "vornel-fps-read: expected " << pic.W << " x " << pic.H << " RGB pixels, got "
              << pic.Rgb.size() << " bytes\n";
    return 2;
  }
  const int cell = render::FpsCellSize(pic.W, pic.H);
  // The box's left, top and height do not depend on the text; its width at least holds ten
  // characters, which is all that is read.
  const render::Rect box = render::FpsBox(pic.W, pic.H, {"", ""});
  std::string lines[2];
  for (int line = 0; line < 2; ++line) {
    if (!ReadLine(pic, box, cell, line, lines[line])) {
      std::cout << "no box\n";
      return 1;
    }
  }
  std::cout << lines[0] << "\n" << lines[1] << "\n";
  const bool labelled = lines[0].rfind("FPS: ", 0) == 0 && lines[1].rfind("CPU: ", 0) == 0;
  return labelled && lines[0].find('?') == std::string::npos && lines[1].find('?') == std::string::npos ? 0 : 1;
}
