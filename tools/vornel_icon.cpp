// vornel-icon: writes the application icon at one size as a PNG with alpha, for a desktop or a
// package that wants it as a file. The same drawing as the icons built into the programs.
//
//   vornel-icon SIDE OUTPUT.png     SIDE: 1 to 1024 pixels

#include <charconv>
#include <cstdio>
#include <string>
#include <system_error>

#include "render/icon_picture.h"
#include "tools/png_file.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: vornel-icon SIDE OUTPUT.png\n");
    return 2;
  }
  const std::string text = argv[1];
  int side = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), side);
  if (ec != std::errc() || end != text.data() + text.size() || side < 1 || side > 1024) {
    std::fprintf(stderr, "vornel-icon: the side must be a whole number of pixels from 1 to 1024, not \"%s\"\n",
                 argv[1]);
    return 2;
  }
  const render::IconImage image = render::DrawAppIcon(side);
  if (const auto error = tools::WriteRgbaPng(side, side, image.Rgba, argv[2])) {
    std::fprintf(stderr, "vornel-icon: %s\n", error->c_str());
    return 1;
  }
  return 0;
}
