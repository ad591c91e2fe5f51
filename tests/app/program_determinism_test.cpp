// The whole program from a fixed seed, as vornel-probe runs it: the canvas and the state of
// every hundredth frame, recorded once on x86-64. A build at another optimisation level, with
// another gravity kernel, for Windows or for ARM64 must give these bits; change a recorded
// value only for a deliberate change of behaviour, and say so in the commit.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/fnv_hash.h"
#include "tests/support/program_hashes.h"

namespace testsupport {
// Names the case in test output instead of dumping its bytes.
void PrintTo(const ProgramCase& c, std::ostream* os) { *os << c.Name; }
}  // namespace testsupport

namespace {

using testsupport::ProgramCase;
using testsupport::ProgramHashes;

// What each case left, recorded: its last frame's line, and a digest of all its lines (every
// hundredth frame's canvas and state).
struct Recorded {
  std::string_view Name;
  std::string_view LastLine;
  std::uint64_t Digest;
};

constexpr Recorded Expected[] = {
    {"MergeToOneAndRestart",
     "frame 2000 run 2 particles 2 canvas 36bce066b2fe5c25 state e523749d61ad4f5d", 0x1a973d2e74de26d2ULL},
    {"WrapTrails",
     "frame 300 run 1 particles 61 canvas e9fcf4ac07030c12 state 24170eb0578daaf9", 0x002f4a4c20a2e144ULL},
    {"BounceLineUp",
     "frame 300 run 1 particles 57 canvas 4948c05476d1e64d state 85909fed3e7b1d10", 0xae0d4abb20ca89b0ULL},
    {"CentreCamera",
     "frame 300 run 1 particles 77 canvas 2bf050200a5e1325 state 43467c04f7c79342", 0x9518ab9876eb6019ULL},
    {"StretchToFit",
     "frame 300 run 1 particles 80 canvas f5115c99c8cef6a2 state 48c03cacbf55b9cd", 0x7b1fb914be6b5fd1ULL},
    {"FreeEdgesFarOff",
     "frame 3000 run 1 particles 40 canvas 156ed4086987e325 state 7637028aac09672d", 0x98c4f69bbcdf5d2eULL},
    {"StretchToFitFarOff",
     "frame 3000 run 1 particles 40 canvas a781b5f7cef820e5 state b543659887a6b72d", 0x50d4addf8c23c366ULL},
    {"CentreCameraFarOff",
     "frame 2000 run 1 particles 34 canvas 156ed4086987e325 state ef969d8a2f9c43ce", 0x48e6b1aa89270c12ULL},
    {"CentreAndStretchTrailOne",
     "frame 300 run 1 particles 26 canvas f318e0e2f9b92325 state 6b8e5a62e463b749", 0xa9ea2cfad362c6afULL},
    {"FieldEnds",
     "frame 200 run 1 particles 27 canvas 22de55f5a5caaa9d state 20a8cb5d74a88b62", 0x5479769a286ea49aULL},
    {"PlacedFarOffFreeEdges",
     "frame 300 run 1 particles 30 canvas 68f5a6b634f9bd6c state 9b93d718187c961e", 0x9b4035815c3fe445ULL},
    {"PlacedFarOffStretchToFit",
     "frame 300 run 1 particles 30 canvas c8aa247002a5c945 state cca63c08f6457507", 0x496e58a81385fc04ULL},
    {"PlacedFarOffCentreCamera",
     "frame 300 run 1 particles 30 canvas 156ed4086987e325 state a5b4ab965a161d57", 0x0677e5d434daa16fULL},
    {"PlacedFarOffWrapLineUp",
     "frame 300 run 1 particles 30 canvas 180ef33477b18147 state 7ffe56aba6b155f0", 0x2c97e94da0fbc5dbULL},
    {"PlacedFarOffBounce",
     "frame 300 run 1 particles 30 canvas 7349bb76f8c8fca5 state e22dfd6b5de2fb2c", 0x78e0003449a0be43ULL},
};

const Recorded* Find(std::string_view name) {
  for (const Recorded& r : Expected) {
    if (r.Name == name) return &r;
  }
  return nullptr;
}

std::uint64_t Digest(const std::vector<ProgramHashes>& lines) {
  testsupport::Hash h;
  for (const ProgramHashes& l : lines) {
    h.Add(static_cast<std::uint64_t>(l.Frame), 8);
    h.Add(static_cast<std::uint64_t>(l.Run), 4);
    h.Add(static_cast<std::uint64_t>(l.Particles), 4);
    h.Add(l.Canvas, 8);
    h.Add(l.State, 8);
  }
  return h.Value();
}

class ProgramDeterminism : public ::testing::TestWithParam<ProgramCase> {};

TEST_P(ProgramDeterminism, CanvasAndStateFromAFixedSeedAreUnchanged) {
  const ProgramCase& c = GetParam();
  const Recorded* expected = Find(c.Name);
  ASSERT_NE(expected, nullptr) << c.Name << " has no recorded hashes";
  const std::string path =
      (std::filesystem::temp_directory_path() / ("vornel-program-hash-" + std::string(c.Name) + ".ini")).string();
  std::vector<ProgramHashes> lines;
  std::string error;
  const bool ran = testsupport::RunProgramCase(path, c.Frames, c.Width, c.Height, c.Seed, c.Fields, c.Reshape,
                                               100, lines, error);
  std::filesystem::remove(path);
  ASSERT_TRUE(ran) << error;
  ASSERT_FALSE(lines.empty());
  std::string all;
  for (const ProgramHashes& l : lines) all += testsupport::Line(l) + "\n";
  EXPECT_EQ(expected->LastLine, testsupport::Line(lines.back())) << all;
  EXPECT_EQ(expected->Digest, Digest(lines)) << all;
  char digest[32];
  std::snprintf(digest, sizeof digest, "0x%016llxULL", static_cast<unsigned long long>(Digest(lines)));
  RecordProperty("digest", digest);
}

INSTANTIATE_TEST_SUITE_P(Recorded, ProgramDeterminism, ::testing::ValuesIn(testsupport::ProgramCases),
                         [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
