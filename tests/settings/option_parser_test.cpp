/*
 * Checks that command-line arguments end up as the same stored settings the dialog's boxes would
 * give, and that a bad argument ends as a one-line message. Most tests take two steps:
 * ParseCommandLine turns the arguments into an Error or Options, then ApplyCommandLine writes the
 * Options over a Settings record. That record starts with a marker value, so comparing it whole
 * shows both what an option wrote and what it left alone. Ranges and names that the dialog and
 * usage tests need are read from the option table, so those follow a change there, while the
 * literal cases must be edited by hand.
 */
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
  // A field added to Settings has to be listed here as well. Otherwise it keeps its initial value,
  // and an option that wrongly resets it to that value would go unnoticed.
  for (Field f : {&Settings::ParticleMax, &Settings::TailMax, &Settings::WrapScreen, &Settings::Collisions,
                  &Settings::Bounce, &Settings::TailTrail, &Settings::CenterCamera, &Settings::StretchToFit,
                  &Settings::CollisionPhases, &Settings::GravityPhases, &Settings::LineUp}) {
    // The on/off options store -1, 0 or 1, so 7 stands apart from them. A count can reach it, as
    // --particles 8 would be stored as 7, so a case with that expected value could not tell a
    // write from a field left alone.
    s.*f = 7;
  }
  return s;
}

// Builds an expected record: the marker everywhere except in the listed fields.
// With({{&S::ParticleMax, 49}}) therefore also claims that the other ten fields are still 7.
Settings With(std::initializer_list<std::pair<Field, std::int16_t>> changes) {
  Settings s = FromFile();
  for (const auto& [f, v] : changes) s.*f = v;
  return s;
}

// Runs both steps on a fresh marker record. With panelDefaults set, that record should vanish
// under the defaults before the options are written.
Settings Applied(const std::vector<std::string>& args, bool panelDefaults = false) {
  const ParsedCommandLine parsed = ParseCommandLine(args);
  // EXPECT and not ASSERT, because the fatal macros cannot be used in a function that returns a
  // value. The message after << is evaluated only on failure, so an empty Error is not
  // dereferenced.
  EXPECT_FALSE(parsed.Error) << *parsed.Error;
  Settings s = FromFile();
  ApplyCommandLine(parsed.Options, panelDefaults, s);
  return s;
}

// Args starts at the first real argument, without a program name. Expected is the whole record and
// not just the changed fields.
struct GoodCase {
  std::vector<std::string> Args;
  Settings Expected;
};

TEST(CommandLine, EveryOptionSetsItsFieldsAsTheDialogStoresThem) {
  using S = Settings;
  // An edge mode row must name all four mode fields, since choosing one mode also clears the
  // others; a field left out of With would be expected to stay 7.
  const std::vector<GoodCase> cases = {
      {{}, FromFile()},
      {{"--particles", "50"}, With({{&S::ParticleMax, 49}})},
      {{"--particles=50"}, With({{&S::ParticleMax, 49}})},
      // The dialog's conversions: a fraction rounds half to even after the subtraction, blanks
      // around the number are ignored.
      {{"--particles", "2.5"}, With({{&S::ParticleMax, 2}})},
      {{"--particles", "3.5"}, With({{&S::ParticleMax, 2}})},
      {{"--particles", "1.6"}, With({{&S::ParticleMax, 1}})},
      {{"--particles", " 2000 "}, With({{&S::ParticleMax, 1999}})},
      {{"--particles", "2"}, With({{&S::ParticleMax, 1}})},
      {{"--tail-length", "10"}, With({{&S::TailMax, 9}})},
      {{"--tail-length", "2"}, With({{&S::TailMax, 1}})},
      {{"--tail-length", "200"}, With({{&S::TailMax, 199}})},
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
      {{"--collision-phases", "1"}, With({{&S::CollisionPhases, 1}})},
      {{"--collision-phases", "10"}, With({{&S::CollisionPhases, 10}})},
      {{"--gravity-phases", "1"}, With({{&S::GravityPhases, 1}})},
      {{"--gravity-phases", "4.4"}, With({{&S::GravityPhases, 4}})},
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
      {{"-count", "5"}, FromFile()},
      // Every option of the saver with one dash too, as XScreenSaver's hacks take theirs.
      {{"-particles", "800"}, With({{&S::ParticleMax, 799}})},
      {{"-particles=800"}, With({{&S::ParticleMax, 799}})},
      {{"-tail-length", "20", "-trails"}, With({{&S::TailMax, 19}, {&S::TailTrail, -1}})},
      {{"-no-trails", "-no-collisions", "-line-up"}, With({{&S::TailTrail, 0}, {&S::Collisions, 0}, {&S::LineUp, 1}})},
      {{"-collisions", "-collision-phases", "3", "-gravity-phases=2"},
       With({{&S::Collisions, -1}, {&S::CollisionPhases, 3}, {&S::GravityPhases, 2}})},
      {{"-center-camera"}, With({{&S::WrapScreen, 0}, {&S::Bounce, 0}, {&S::CenterCamera, -1}, {&S::StretchToFit, 0}})},
      {{"-root", "-bounce", "--particles", "10", "-particles", "20"},
       With({{&S::WrapScreen, 0}, {&S::Bounce, -1}, {&S::CenterCamera, 0}, {&S::StretchToFit, 0}, {&S::ParticleMax, 19}})},
      // A single-dash option's value is its value even when it looks like an option.
      {{"/s", "-window-id", "0x10", "-particles", "5"}, With({{&S::ParticleMax, 4}})},
  };
  for (const GoodCase& c : cases) {
    std::string joined;
    // The brackets keep blanks and argument borders visible in a failure message: " 2000 " shows
    // as [--particles][ 2000 ].
    for (const std::string& a : c.Args) joined += "[" + a + "]";
    EXPECT_EQ(Applied(c.Args), c.Expected) << joined;
  }
}

// The frame rate travels as a flag beside Assignments. An empty Assignments shows that the option
// queues no write to a setting.
TEST(CommandLine, FrameRateIsRecognisedAndChangesNoField) {
  for (const char* spelling : {"--fps", "-fps"}) {
    const ParsedCommandLine parsed = ParseCommandLine(std::vector<std::string>{spelling});
    ASSERT_FALSE(parsed.Error) << spelling;
    EXPECT_TRUE(parsed.Options.ShowFps) << spelling;
    EXPECT_TRUE(parsed.Options.Assignments.empty()) << spelling;
  }
  // The opposite case: a ShowFps that was true for any arguments would pass the loop above.
  EXPECT_FALSE(ParseCommandLine(std::vector<std::string>{"--particles", "5"}).Options.ShowFps);
}

// Inside the option's range the command line takes what the dialog's box takes, converted the
// same way; what the box refuses, or what it takes outside the range, the command line refuses.
TEST(CommandLine, CountsAndPhasesConvertExactlyAsTheDialogsBoxesWithinTheirRange) {
  // FindOption gives a null pointer for a name the table lacks, so both names must stay in the
  // table for these dereferences to hold.
  const OptionSpec& particles = *FindOption("--particles");
  const OptionSpec& gravity = *FindOption("--gravity-phases");
  int takenCounts = 0, takenPhases = 0;
  for (const std::string text : {"1", "2.5", "3.5", "1.5", "0", "-4", " 12 ", "+7", ".5", "4000", "32768",
                                 "32769", "-32768", "1e3", "abc", "", "0x10", "5 5", "inf", "2000", "2000.5",
                                 "1999.5", "4", "4.5", "1.4"}) {
    DialogModel model;
    model.txtNP = model.txtLT = text;
    // The boxes not under test get a plain number, so that a refusal comes from the ones holding
    // the text. The second conversion below swaps the roles.
    model.txtPhC = model.txtPhG = "0";
    const Converted count = ConvertControls(model);
    model.txtNP = model.txtLT = "1";
    model.txtPhC = model.txtPhG = text;
    const Converted phases = ConvertControls(model);
    // Adding 1 turns the stored count back into the typed one before it meets the option's range.
    // "1.5" is stored as 0 and counts as 1, below 2; "2000.5" is stored as 2000 and counts as
    // 2001, above 2000. The sum is done in int, so a stored 32767 does not overflow.
    const bool countInRange = count.Values && count.Values->ParticleMax + 1 >= particles.Low &&
                              count.Values->ParticleMax + 1 <= particles.High;
    // Phases need no such shift: "4.5" rounds to 4 and is inside 1 to 4, while ".5" rounds to 0
    // and is outside.
    const bool phasesInRange = phases.Values && phases.Values->GravityPhases >= gravity.Low &&
                               phases.Values->GravityPhases <= gravity.High;

    const ParsedCommandLine cl = ParseCommandLine(std::vector<std::string>{"--particles", text});
    // Both sides must agree on refusal before values are compared. A disagreement ends the whole
    // test here, so later texts are not tried.
    ASSERT_EQ(cl.Error.has_value(), !countInRange) << "\"" << text << "\"";
    if (countInRange) {
      ++takenCounts;
      // Reading count.Values is allowed here because countInRange is true only when the dialog
      // converted the text.
      EXPECT_EQ(Applied({"--particles", text}).ParticleMax, count.Values->ParticleMax) << text;
    }
    const ParsedCommandLine ph = ParseCommandLine(std::vector<std::string>{"--gravity-phases", text});
    ASSERT_EQ(ph.Error.has_value(), !phasesInRange) << "\"" << text << "\"";
    if (phasesInRange) {
      ++takenPhases;
      EXPECT_EQ(Applied({"--gravity-phases", text}).GravityPhases, phases.Values->GravityPhases) << text;
    }
  }
  // The list reaches both sides of each range.
  EXPECT_GE(takenCounts, 4);
  // If both sides refused everything, the value comparisons above would never run and the test
  // would still pass; the two minimums prevent that. For phases, 1, 1.4, 1.5, 2.5, 3.5, 4 and 4.5
  // all round into the range.
  EXPECT_GE(takenPhases, 4);
}

TEST(CommandLine, ABadOptionIsOneLineNamingIt) {
  struct BadCase {
    std::vector<std::string> Args;
    // Only a part of the error has to match. Some rows spell out the full line, others just the
    // quoted value, which is the text as typed and not the converted number.
    std::string Message;
  };
  // An empty text is still a value, so --tail-length "" is refused as not "", while a bare
  // --tail-length at the end is told that it needs a number.
  const std::vector<BadCase> cases = {
      // The same line for a number that does not convert and for one outside the range.
      {{"--particles", "many"}, "--particles needs a whole number from 2 to 2000, not \"many\""},
      {{"--particles", "40000"}, "--particles needs a whole number from 2 to 2000, not \"40000\""},
      {{"--particles", "100000"}, "--particles needs a whole number from 2 to 2000, not \"100000\""},
      {{"--particles", "-32768"}, "not \"-32768\""},
      {{"--particles", "0"}, "--particles needs a whole number from 2 to 2000, not \"0\""},
      {{"--particles", "1"}, "not \"1\""},
      {{"--particles", "-5"}, "not \"-5\""},
      {{"--particles", "1.5"}, "not \"1.5\""},  // rounds to one particle
      {{"--particles", "2001"}, "not \"2001\""},
      {{"--particles", "32768"}, "not \"32768\""},
      {{"--particles=2000.5"}, "not \"2000.5\""},  // 2000.5 - 1 rounds up to 2000 stored: 2001
      {{"--tail-length", ""}, "--tail-length needs a whole number from 2 to 200, not \"\""},
      {{"--tail-length", "0"}, "--tail-length needs a whole number from 2 to 200, not \"0\""},
      {{"--tail-length", "201"}, "not \"201\""},
      {{"--collision-phases", "32768"}, "--collision-phases needs a whole number from 1 to 10, not \"32768\""},
      {{"--collision-phases", "0"}, "--collision-phases needs a whole number from 1 to 10, not \"0\""},
      {{"--collision-phases", "11"}, "not \"11\""},
      {{"--gravity-phases", "0"}, "--gravity-phases needs a whole number from 1 to 4, not \"0\""},
      {{"--gravity-phases", "5"}, "not \"5\""},
      {{"--gravity-phases", "5.5"}, "not \"5.5\""},  // ties go to even: 6
      // With one dash, the line names the option as it was given.
      {{"-particles", "0"}, "-particles needs a whole number from 2 to 2000, not \"0\""},
      {{"-tail-length"}, "-tail-length needs a number"},
      {{"-trails=1"}, "-trails takes no value"},
      {{"--root=1"}, "--root takes no value"},
      {{"-help=me"}, "-help takes no value"},
      {{"--window-id=0x10"}, "--window-id needs a window id as the next argument"},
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
    // Must be fatal, as the next lines dereference Error. Args[0] requires each row to hold at
    // least one argument.
    ASSERT_TRUE(parsed.Error) << c.Args[0];
    EXPECT_THAT(*parsed.Error, HasSubstr(c.Message));
    EXPECT_EQ(parsed.Error->find('\n'), std::string::npos);
  }
}

TEST(CommandLine, HelpAndVersionEndTheParseWhateverFollows) {
  // --wrap in front shows that --help need not come first; --frobnicate behind it would be an
  // error if it were still read.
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
    // Low, High and DefaultNumber carry meaning only for options that take a number, so the
    // switches and edge modes are checked by name alone.
    if (TakesNumber(o.Kind)) {
      EXPECT_THAT(usage, HasSubstr(std::to_string(o.Low) + " to " + std::to_string(o.High) + " (default " +
                                   std::to_string(o.DefaultNumber) + ")"))
          << o.Name;
    }
  }
  // These are written out by hand, apart from the table loop. The last one checks that the text
  // handed to UsageText appears in the result and ends its line.
  for (const char* part : {"/c", "/p TEXT", "-root", "-window-id ID", "--help", "--version", "Settings: HERE\n"}) {
    EXPECT_THAT(usage, HasSubstr(part));
  }
}

TEST(CommandLine, PanelDefaultsReplaceTheFileButNotTheOptionsGiven) {
  Settings expected = DefaultSettings();
  // Typed 10, stored as 9.
  expected.ParticleMax = 9;
  expected.Bounce = -1;
  // --bounce clears the other three modes too, but only this one is reset here. That is enough
  // while the default mode is neither the centred camera nor stretching; if the default moves to
  // one of those, its field must be cleared here as well.
  expected.WrapScreen = 0;
  EXPECT_EQ(Applied({"--particles", "10", "--bounce"}, true), expected);
  // With no options, a 7 left in any field would show that the defaults did not replace the whole
  // record.
  EXPECT_EQ(Applied({}, true), DefaultSettings());
}

}  // namespace
}  // namespace settings
