// vornel-probe: the whole program (Main, the run cycle, the renderer, the canvas) on the
// headless backend from a fixed seed, printing hashes of the canvas and of the simulation's
// state as it goes. Built for Linux, for Windows and for ARM64: the builds must print the same
// lines.
//
// usage: vornel-probe SETTINGS_FILE FRAMES WIDTH HEIGHT SEED V0 ... V10
//        vornel-probe --cases SETTINGS_FILE
// The eleven values are written to SETTINGS_FILE first, in the settings file's field order.
// With --cases, every case of tests/support/program_hashes.h in turn, each headed by its name.

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tests/support/program_hashes.h"

namespace {

long Number(const char* text) { return std::strtol(text, nullptr, 10); }

// Prints a run's lines, every 100 frames and the last; false when it did not run to its end.
bool Print(const std::string& path, long frames, int width, int height, std::uint64_t seed,
           const std::array<std::int16_t, 11>& fields, void (*reshape)(app::RunState&) = nullptr) {
  std::vector<testsupport::ProgramHashes> lines;
  std::string error;
  const bool ran = testsupport::RunProgramCase(path, frames, width, height, seed, fields, reshape, 100, lines, error);
  for (const testsupport::ProgramHashes& h : lines) std::printf("%s\n", testsupport::Line(h).c_str());
  std::fflush(stdout);
  if (!ran) std::fprintf(stderr, "vornel-probe: %s\n", error.c_str());
  return ran;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--cases") == 0) {
    bool all = true;
    for (const testsupport::ProgramCase& c : testsupport::ProgramCases) {
      std::printf("case %s\n", c.Name);
      all = Print(argv[2], c.Frames, c.Width, c.Height, c.Seed, c.Fields, c.Reshape) && all;
    }
    return all ? 0 : 1;
  }
  if (argc != 17) {
    std::fprintf(stderr,
                 "usage: vornel-probe SETTINGS_FILE FRAMES WIDTH HEIGHT SEED V0 ... V10\n"
                 "       vornel-probe --cases SETTINGS_FILE\n");
    return 2;
  }
  std::array<std::int16_t, 11> fields{};
  for (int i = 0; i < 11; ++i) fields[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(Number(argv[6 + i]));
  return Print(argv[1], Number(argv[2]), static_cast<int>(Number(argv[3])), static_cast<int>(Number(argv[4])),
               static_cast<std::uint64_t>(Number(argv[5])), fields)
             ? 0
             : 1;
}
