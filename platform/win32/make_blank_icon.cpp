// Build-time generator of the saver window's pointer: writes the blank icon file that the
// resource script embeds. Runs on the build machine, so it uses the standard library only.

#include <cstdio>
#include <fstream>

#include "platform/win32/blank_icon.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_blank_icon OUTPUT.ico\n");
    return 2;
  }
  const auto bytes = platform::win32::BlankIconFile();
  std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) {
    std::fprintf(stderr, "make_blank_icon: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
