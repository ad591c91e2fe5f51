// What the population loader refuses besides malformed text: values that no run holds and that
// would make a run hang or fill its state with infinities (found by the fuzz targets).

#include <gtest/gtest.h>

#include <string>

#include "tools/population_json.h"

namespace {

struct Case {
  const char* name;
  std::string text;
  const char* message;  // nullptr: accepted
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class PopulationLimits : public ::testing::TestWithParam<Case> {};

TEST_P(PopulationLimits, RefuseWhatNoRunHolds) {
  const Case& c = GetParam();
  std::vector<bool> hasTrail;
  try {
    const auto particles = tools::ParsePopulation(c.text, hasTrail);
    EXPECT_EQ(c.message, nullptr) << c.text << " was accepted";
  } catch (const tools::InputError& e) {
    ASSERT_NE(c.message, nullptr) << c.text << ": " << e.Message;
    EXPECT_NE(e.Message.find(c.message), std::string::npos) << c.text << ": " << e.Message;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, PopulationLimits,
    ::testing::Values(
        // A number beyond the double range escaped the loader as a parser exception and ended
        // the offscreen renderer with std::terminate.
        Case{"NumberBeyondTheDoubleRange", "[{\"X\": 2E888}]", "malformed JSON"},
        Case{"BareNumberBeyondTheDoubleRange", "2E888", "malformed JSON"},
        // Above the signed 64-bit range a number is held unsigned; read as signed it passed as -1.
        Case{"WholeNumberAboveTheSigned64BitRange", "[{\"Red\": 18446744073709551615}]", "must lie within"},
        Case{"WholeNumberAtTheTopOfTheRange", "[{\"Red\": 32767, \"Blue\": -32768}]", nullptr},
        // A merge pauses for Int(M) + 1 event pumps: a mass of 3.4e38 hung the run for good.
        Case{"MassesAboveWhatARunCanWeigh", "[{\"Mass\": 3.4e38}]", "add up to"},
        Case{"MassesJustAboveTheSum", "[{\"Mass\": 81920}, {\"Mass\": 81921}]", "add up to"},
        Case{"MassesAtTheSum", "[{\"Mass\": 81920}, {\"Mass\": 81920}]", nullptr},
        Case{"NegativeMass", "[{\"Mass\": -1}]", "must not be negative"},
        Case{"NegativeZeroMass", "[{\"Mass\": -0.0}]", nullptr},
        // Two particles at -3e38 and 3e38 made the stretched view's width infinite.
        Case{"PositionBeyondTheLimit", "[{\"X\": 3e38}]", "beyond"},
        Case{"NegativePositionBeyondTheLimit", "[{\"Y\": -1.0001e15}]", "beyond"},
        Case{"PositionsAtTheLimit", "[{\"X\": 1e15, \"Y\": -1e15}]", nullptr},
        // The motion step caps a velocity at once, and gravity rewrites the acceleration before
        // it is used: neither needs a bound, and a dump with large ones reads back.
        Case{"LargeVelocityAndAcceleration", "[{\"VX\": 3.4e38, \"AY\": -3.4e38}]", nullptr},
        Case{"TrailPointsAreOnlyDrawn", "[{\"Trail\": [[3.4e38, -3.4e38]]}]", nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
