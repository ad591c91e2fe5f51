// Build-time generator of Vornel's icons: the saver window's invisible pointer and the
// application icon as icon files for the Windows resource script, and the application icon's
// pixels as C++ source for the X11 windows. Runs on the build machine, so it uses the standard
// library and the portable drawing code only.

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "platform/win32/blank_icon.h"
#include "platform/win32/icon_file.h"
#include "render/icon_picture.h"

namespace {

bool Write(const char* path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) std::fprintf(stderr, "make_icons: cannot write %s\n", path);
  return static_cast<bool>(out);
}

std::string AsString(const std::vector<std::uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

// Every size of the application icon, in one icon file.
std::string ApplicationIconFile() {
  std::vector<platform::win32::IconFileImage> images;
  for (int side : render::AppIconSides) {
    images.push_back(platform::win32::TrueColourImage(side, render::DrawAppIcon(side).Rgba));
  }
  return AsString(platform::win32::IconFile(images));
}

// The definitions that platform/fltk/window_icon.h declares: each size's pixels, red, green, blue,
// alpha, rows top down.
std::string PixelSource() {
  std::string s =
      "// Written by make_icons from the icon's description in render/icon_picture.cpp.\n"
      "#include \"platform/fltk/window_icon.h\"\n\nnamespace platform::fltk {\nnamespace {\n\n";
  for (int side : render::AppIconSides) {
    const render::IconImage image = render::DrawAppIcon(side);
    s += "const unsigned char Side" + std::to_string(side) + "[] = {";
    for (std::size_t i = 0; i < image.Rgba.size(); ++i) {
      s += (i % 16 == 0 ? "\n    " : " ") + std::to_string(image.Rgba[i]) + ",";
    }
    s += "\n};\n\n";
  }
  s += "}  // namespace\n\nconst AppIconPixels AppIconImages[] = {\n";
  for (int side : render::AppIconSides) {
    s += "    {" + std::to_string(side) + ", Side" + std::to_string(side) + "},\n";
  }
  s += "};\nconst int AppIconImageCount = " + std::to_string(render::AppIconSides.size()) +
       ";\n\n}  // namespace platform::fltk\n";
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string what = argc == 3 ? argv[1] : "";
  if (what == "pointer") return Write(argv[2], AsString(platform::win32::BlankIconFile())) ? 0 : 1;
  if (what == "application") return Write(argv[2], ApplicationIconFile()) ? 0 : 1;
  if (what == "pixels") return Write(argv[2], PixelSource()) ? 0 : 1;
  std::fprintf(stderr, "usage: make_icons pointer|application OUTPUT.ico, or make_icons pixels OUTPUT.cpp\n");
  return 2;
}
