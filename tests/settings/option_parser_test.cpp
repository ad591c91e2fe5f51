#include "settings/option_parser.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "settings/dialog.h"

namespace settings {
namespace {

using ::testing::HasSubstr;

// A file's settings with every field at a value that no option writes, so that a field an
// option leaves alone shows as 7.
Settings FromFile() {
  Settings s;
  for (Field f : {&Settings::ParticleMax, &Settings::TailMax, &Settings::WrapScreen, &Settings::Collisions,
                  &Settings::Bounce, &Settings::TailTrail, &Settings::CenterCamera, &Settings::StretchToFit,
                  &Settings::CollisionPhases, &Settings::GravityPhases, &Settings::LineUp}) {
    s.*f = 7;
  }
  return s;
}

Settings With(std::initializer_list<std::pair<Field, std::int16_t>> changes) {
  Settings s = FromFile();
  for (const auto& [f, v] : changes) s.*f = v;
  return s;
}

Settings Applied(const std::vector<std::string>& args, bool panelDefaults = false) {
  const ParsedCommandLine parsed = ParseCommandLine(args);
  EXPECT_FALSE(parsed.Error) << *parsed.Error;
  Settings s = FromFile();
  ApplyCommandLine(parsed.Options, panelDefaults, s);
  return s;
}

struct GoodCase {
  std::vector<std::string> Args;
  Settings Expected;
};

TEST(CommandLine, EveryOptionSetsItsFieldsAsTheDialogStoresThem) {
  using S = Settings;
  const std::vector<GoodCase> cases = {
      {{}, FromFile()},
      {{"--particles", "50"}, With({{&S::ParticleMax, 49}})},
      {{"--particles=50"}, With({{&S::ParticleMax, 49}})},
      // The dialog's conversions: a fraction rounds half to even after the subtraction, 0 and
      // negative counts are taken, blanks around the number are ignored.
      {{"--particles", "2.5"}, With({{&S::ParticleMax, 2}})},
      {{"--particles", "3.5"}, With({{&S::ParticleMax, 2}})},
      {{"--particles", "0"}, With({{&S::ParticleMax, -1}})},
      {{"--particles", " 32768 "}, With({{&S::ParticleMax, 32767}})},
      {{"--particles", "-32767"}, With({{&S::ParticleMax, -32768}})},
      {{"--tail-length", "10"}, With({{&S::TailMax, 9}})},
      {{"--trails"}, With({{&S::TailTrail, -1}})},
      {{"--no-trails"}, With({{&S::TailTrail, 0}})},
      {{"--collisions"}, With({{&S::Collisions, -1}})},
      {{"--no-collisions"}, With({{&S::Collisions, 0}})},
      {{"--wrap"}, With({{&S::WrapScreen, -1}, {&S::Bounce, 0}, {&S::CenterCamera, 0}, {&S::StretchToFit, 0}})},
      {{"--bounce"}, With({{&S::WrapScreen, 0}, {&S::Bounce, -1}, {&S::CenterCamera, 0}, {&S::StretchToFit, 0}})},
      {{"--center-camera"},
       With({{&S::WrapScreen, 0}, {&S::Bounce, 0}, {&S::CenterCamera, -1}, {&S::StretchToFit, 0}})},
      {{"--stretch-to-fit"},
       With({{&S::WrapScreen, 0}, {&S::Bounce, 0}, {&S::CenterCamera, 0}, {&S::StretchToFit, -1}})},
      {{"--free-edges"}, With({{&S::WrapScreen, 0}, {&S::Bounce, 0}, {&S::CenterCamera, 0}, {&S::StretchToFit, 0}})},
      {{"--collision-phases", "3"}, With({{&S::CollisionPhases, 3}})},
      {{"--collision-phases", "2.5"}, With({{&S::CollisionPhases, 2}})},
      {{"--collision-phases", "3.5"}, With({{&S::CollisionPhases, 4}})},
      {{"--gravity-phases", "-32768"}, With({{&S::GravityPhases, -32768}})},
      {{"--line-up"}, With({{&S::LineUp, 1}})},
      {{"--no-line-up"}, With({{&S::LineUp, 0}})},
      // Repeated: the last wins, also between the two options of a pair and between modes.
      {{"--particles", "10", "--particles", "20"}, With({{&S::ParticleMax, 19}})},
      {{"--trails", "--no-trails"}, With({{&S::TailTrail, 0}})},
      {{"--no-trails", "--trails"}, With({{&S::TailTrail, -1}})},
      {{"--bounce", "--wrap"}, With({{&S::WrapScreen, -1}, {&S::Bounce, 0}, {&S::CenterCamera, 0}, {&S::StretchToFit, 0}})},
      // The host's options and arguments that are not "--" options are passed over, wherever
      // they stand; the window id's value is not read as an option.
      {{"--root", "--particles", "5"}, With({{&S::ParticleMax, 4}})},
      {{"-root", "/s", "--tail-length", "3", "-window-id", "4194305"}, With({{&S::TailMax, 2}})},
      {{"--window-id", "0x400001", "--line-up"}, With({{&S::LineUp, 1}})},
      {{"-geometry", "10x10", "x"}, FromFile()},
  };
  for (const GoodCase& c : cases) {
    std::string joined;
    for (const std::string& a : c.Args) joined += "[" + a + "]";
    EXPECT_EQ(Applied(c.Args), c.Expected) << joined;
  }
}

TEST(CommandLine, FrameRateIsRecognisedAndChangesNoField) {
  const ParsedCommandLine parsed = ParseCommandLine(std::vector<std::string>{"--fps"});
  ASSERT_FALSE(parsed.Error);
  EXPECT_TRUE(parsed.Options.ShowFps);
  EXPECT_TRUE(parsed.Options.Assignments.empty());
  EXPECT_FALSE(ParseCommandLine(std::vector<std::string>{"--particles", "5"}).Options.ShowFps);
}

TEST(CommandLine, CountsAndPhasesConvertExactlyAsTheDialogsBoxes) {
  for (const std::string text : {"1", "2.5", "3.5", "1.5", "0", "-4", " 12 ", "+7", ".5", "4000", "32768",
                                 "32769", "-32768", "1e3", "abc", "", "0x10", "5 5", "inf"}) {
    DialogModel model;
    model.txtNP = model.txtLT = text;
    model.txtPhC = model.txtPhG = "0";
    const Converted count = ConvertControls(model);
    model.txtNP = model.txtLT = "1";
    model.txtPhC = model.txtPhG = text;
    const Converted phases = ConvertControls(model);

    const ParsedCommandLine cl = ParseCommandLine(std::vector<std::string>{"--particles", text});
    ASSERT_EQ(cl.Error.has_value(), !count.Values.has_value()) << "\"" << text << "\"";
    if (count.Values) {
      EXPECT_EQ(Applied({"--particles", text}).ParticleMax, count.Values->ParticleMax) << text;
    }
    const ParsedCommandLine ph = ParseCommandLine(std::vector<std::string>{"--gravity-phases", text});
    ASSERT_EQ(ph.Error.has_value(), !phases.Values.has_value()) << "\"" << text << "\"";
    if (phases.Values) {
      EXPECT_EQ(Applied({"--gravity-phases", text}).GravityPhases, phases.Values->GravityPhases) << text;
    }
  }
}

TEST(CommandLine, ABadOptionIsOneLineNamingIt) {
  struct BadCase {
    std::vector<std::string> Args;
    std::string Message;
  };
  const std::vector<BadCase> cases = {
      {{"--particles", "many"}, "--particles needs a whole number from -32767 to 32768, not \"many\""},
      {{"--particles", "40000"}, "--particles needs a whole number from -32767 to 32768, not \"40000\""},
      {{"--particles", "-32768"}, "not \"-32768\""},
      {{"--tail-length", ""}, "--tail-length needs a whole number"},
      {{"--collision-phases", "32768"}, "--collision-phases needs a whole number from -32768 to 32767"},
      {{"--gravity-phases", "2x"}, "not \"2x\""},
      {{"--gravity-phases=abc"}, "not \"abc\""},
      {{"--particles"}, "--particles needs a number"},
      {{"--wrap", "--tail-length"}, "--tail-length needs a number"},
      {{"--frobnicate"}, "unknown option \"--frobnicate\""},
      {{"--particles", "5", "--Particles", "5"}, "unknown option \"--Particles\""},
      {{"--"}, "unknown option \"--\""},
      {{"--trails=1"}, "--trails takes no value"},
      // A host option with no usable window id: the saver must not open a window of its own.
      {{"-window-id", "zzz"}, "-window-id needs a window id (0x and hexadecimal digits, or decimal), not \"zzz\""},
      {{"--window-id", "0"}, "--window-id needs a window id"},
      {{"--wrap", "-window-id"}, "-window-id needs a window id"},
      {{"-window-id", "--bounce"}, "not \"--bounce\""},
      {{"-window-id", "0x"}, "not \"0x\""},
      // A valid option after a bad one does not hide it.
      {{"--particles", "x", "--particles", "5"}, "not \"x\""},
  };
  for (const BadCase& c : cases) {
    const ParsedCommandLine parsed = ParseCommandLine(c.Args);
    ASSERT_TRUE(parsed.Error) << c.Args[0];
    EXPECT_THAT(*parsed.Error, HasSubstr(c.Message));
    EXPECT_EQ(parsed.Error->find('\n'), std::string::npos);
  }
}

TEST(CommandLine, HelpAndVersionEndTheParseWhateverFollows) {
  const ParsedCommandLine help = ParseCommandLine(std::vector<std::string>{"--wrap", "--help", "--frobnicate"});
  EXPECT_FALSE(help.Error);
  EXPECT_TRUE(help.Help);
  EXPECT_FALSE(help.Version);
  const ParsedCommandLine version = ParseCommandLine(std::vector<std::string>{"--version"});
  EXPECT_FALSE(version.Error);
  EXPECT_TRUE(version.Version);
  // Before them, a bad option is still the answer.
  EXPECT_TRUE(ParseCommandLine(std::vector<std::string>{"--particles", "x", "--help"}).Error);
}

TEST(CommandLine, UsageNamesEveryOptionWithItsRangeAndTheSettingsPlaces) {
  const std::string usage = UsageText("Settings: HERE");
  for (const OptionSpec& o : OptionTable()) {
    EXPECT_THAT(usage, HasSubstr(std::string(o.Name))) << o.Name;
    if (TakesNumber(o.Kind)) {
      EXPECT_THAT(usage, HasSubstr(std::to_string(o.Low) + " to " + std::to_string(o.High) + " (default " +
                                   std::to_string(o.DefaultNumber) + ")"))
          << o.Name;
    }
  }
  for (const char* part : {"/c", "/p TEXT", "-root", "-window-id ID", "--help", "--version", "Settings: HERE\n"}) {
    EXPECT_THAT(usage, HasSubstr(part));
  }
}

TEST(CommandLine, PanelDefaultsReplaceTheFileButNotTheOptionsGiven) {
  Settings expected = DefaultSettings();
  expected.ParticleMax = 9;
  expected.Bounce = -1;
  expected.WrapScreen = 0;
  EXPECT_EQ(Applied({"--particles", "10", "--bounce"}, true), expected);
  EXPECT_EQ(Applied({}, true), DefaultSettings());
}

}  // namespace
}  // namespace settings
