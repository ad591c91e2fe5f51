/*
 * Checks the settings dialog without opening a window: how stored settings fill the controls, how
 * box text becomes numbers, how the controls become settings again, and how these steps work
 * together on a real file. Values go from Settings through Form_Load into a DialogModel, and back
 * through ConvertControls and SaveSettings to the file. Most conversion cases start from one
 * example, kept in three matching forms (model, settings and bytes), so a change to one form must
 * be made in the others. The last part checks the table of control positions by relations between
 * controls more than by fixed numbers.
 */
#include "settings/dialog.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <filesystem>
#include <map>
#include <set>
#include <string>

#include "settings/settings_file.h"
#include "temp_folder.h"
#include "tests/support/dialog_model_print.h"

namespace settings {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;
using test_support::Bytes;
using test_support::ReadBytes;
using test_support::TempFolder;
using test_support::WriteBytes;

namespace fs = std::filesystem;

// Indexes into the Option1 group, equal to the number in the control names Option1(0) to
// Option1(4). None sits in the middle at 2, although its button stands last on the dialog.
constexpr int Wrap = 0, Bounce = 1, None = 2, Center = 3, Stretch = 4;

// The group with only `index` selected.
std::array<int, 5> Selected(int index) {
  std::array<int, 5> group{};
  // A selected button holds -1 and a clear one 0. at() throws for an index outside 0 to 4 instead
  // of writing past the array.
  group.at(static_cast<std::size_t>(index)) = -1;
  return group;
}

// ---------------------------------------------------------------------------------------------
// The option group

TEST(DialogModelSetOption, SelectingClearsTheRestClearingTouchesOnlyThatButton) {
  struct Case {
    const char* Name;
    // Before is put into the model directly, so it can hold several selected buttons at once, a
    // state that selecting through SetOption does not produce.
    std::array<int, 5> Before;
    int Index;
    bool Select;
    std::array<int, 5> After;
  } const cases[] = {
      {"select in an empty group", {0, 0, 0, 0, 0}, Center, true, Selected(Center)},
      {"select moves the selection", Selected(Bounce), Stretch, true, Selected(Stretch)},
      {"select the selected one", Selected(None), None, true, Selected(None)},
      {"select clears several", {-1, -1, 0, -1, -1}, Bounce, true, Selected(Bounce)},
      {"clear another leaves the selection", Selected(Bounce), Center, false, Selected(Bounce)},
      {"clear the selected one empties the group", Selected(Bounce), Bounce, false, {0, 0, 0, 0, 0}},
      {"clear touches no neighbour", {-1, -1, 0, -1, -1}, Wrap, false, {0, -1, 0, -1, -1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    DialogModel model;
    model.Option1 = c.Before;
    model.SetOption(c.Index, c.Select);
    // The whole group is compared, so a neighbour changed by mistake fails the case as well as a
    // wrong target.
    EXPECT_EQ(model.Option1, c.After);
  }
}

// ---------------------------------------------------------------------------------------------
// Form_Load

struct LoadCase {
  const char* Name;
  Settings Stored;
  // The four strings are the expected texts of the boxes. The two counts show the stored value
  // plus 1 (49 gives "50"); the two phases show it as it is.
  const char* NP;
  const char* LT;
  const char* PhC;
  const char* PhG;
  // Expected check box states: 0 clear, 1 ticked, 2 grayed.
  int Check1, Check2, Check3;
  int Option;  // the one selected button
};

// Settings with only the named flags set, everything else 0.
Settings Modes(std::int16_t wrap, std::int16_t bounce, std::int16_t center, std::int16_t stretch) {
  // The fields not assigned here must be zero from Settings' own defaults; the expected "1", "1",
  // "0", "0" of the mode cases rest on that.
  Settings s;
  s.WrapScreen = wrap;
  s.Bounce = bounce;
  s.CenterCamera = center;
  s.StretchToFit = stretch;
  return s;
}

// The flags behind Check1, Check2 and Check3, in that order. They take the full 16-bit range
// because a file can hold values that the dialog itself would not write.
Settings WithChecks(std::int16_t tailTrail, std::int16_t collisions, std::int16_t lineUp) {
  Settings s;
  s.TailTrail = tailTrail;
  s.Collisions = collisions;
  s.LineUp = lineUp;
  return s;
}

// Where several mode flags are set, the last in the order Wrap, Bounce, Center, Stretch wins, and
// None stays selected when all four are 0. The count 32767 must show "32768", so the 1 has to be
// added in a type wider than 16 bits. For the check boxes, -2 gives 2, while 3 and -32768 have
// absolute values above 2 and give 1.
const LoadCase LoadCases[] = {
    {"no file: all zeros", {}, "1", "1", "0", "0", 0, 0, 0, None},
    {"dialog example", {49, 9, 0, -1, -1, -1, 0, 0, 3, 2, 0}, "50", "10", "3", "2", 1, 1, 0, Bounce},
    {"wrap alone", Modes(-1, 0, 0, 0), "1", "1", "0", "0", 0, 0, 0, Wrap},
    {"wrap and bounce: the later wins", Modes(-1, -1, 0, 0), "1", "1", "0", "0", 0, 0, 0, Bounce},
    {"wrap and center camera", Modes(-1, 0, -1, 0), "1", "1", "0", "0", 0, 0, 0, Center},
    {"stretch alone replaces None Above", Modes(0, 0, 0, -1), "1", "1", "0", "0", 0, 0, 0, Stretch},
    {"bounce and stretch", Modes(0, -1, 0, -1), "1", "1", "0", "0", 0, 0, 0, Stretch},
    {"every mode", Modes(-1, -1, -1, -1), "1", "1", "0", "0", 0, 0, 0, Stretch},
    {"any non-zero selects", Modes(5, 0, 0, 0), "1", "1", "0", "0", 0, 0, 0, Wrap},
    {"largest counts shown one past the 16-bit range", {32767, 32767, 0, 0, 0, 0, 0, 0, 0, 0, 0},
     "32768", "32768", "0", "0", 0, 0, 0, None},
    {"negative counts", {-32768, -1, 0, 0, 0, 0, 0, 0, 0, 0, 0}, "-32767", "0", "0", "0", 0, 0, 0, None},
    {"phases as stored", {0, 0, 0, 0, 0, 0, 0, 0, -5, 32767, 0}, "1", "1", "-5", "32767", 0, 0, 0, None},
    {"phase range ends", {0, 0, 0, 0, 0, 0, 0, 0, -32768, 0, 0}, "1", "1", "-32768", "0", 0, 0, 0, None},
    {"check boxes show the flag's absolute value", WithChecks(-1, 1, 1), "1", "1", "0", "0", 1, 1, 1, None},
    {"grayed stays grayed", WithChecks(2, -2, 2), "1", "1", "0", "0", 2, 2, 2, None},
    {"values a check box cannot hold show ticked", WithChecks(3, -32768, 32767), "1", "1", "0", "0", 1, 1, 1,
     None},
    {"line up from a flag", WithChecks(0, 0, -1), "1", "1", "0", "0", 0, 0, 1, None},
};

TEST(FormLoad, ShowsTheStoredSettings) {
  for (const LoadCase& c : LoadCases) {
    SCOPED_TRACE(c.Name);
    DialogModel fresh;
    // The first load goes into a new model, which then serves as the reference for the load into a
    // used one below.
    Form_Load(fresh, c.Stored);
    EXPECT_EQ(fresh.txtNP, c.NP);
    EXPECT_EQ(fresh.txtLT, c.LT);
    EXPECT_EQ(fresh.txtPhC, c.PhC);
    EXPECT_EQ(fresh.txtPhG, c.PhG);
    EXPECT_EQ(fresh.Check1, c.Check1);
    EXPECT_EQ(fresh.Check2, c.Check2);
    EXPECT_EQ(fresh.Check3, c.Check3);
    EXPECT_EQ(fresh.Option1, Selected(c.Option)) << "exactly one button of the group is selected";

    // Every control is set, so nothing of an earlier state shows through.
    DialogModel used;
    // Leftovers that a load has to overwrite, including a group with all five buttons selected. A
    // control added to DialogModel needs a leftover value here too, or a load that forgets it
    // would go unnoticed.
    used.txtNP = used.txtLT = used.txtPhC = used.txtPhG = "junk";
    used.Check1 = used.Check2 = used.Check3 = 2;
    used.Option1 = {-1, -1, -1, -1, -1};
    Form_Load(used, c.Stored);
    EXPECT_EQ(used, fresh);
  }
}

// ---------------------------------------------------------------------------------------------
// ParseNumber

TEST(ParseNumber, AcceptsDecimalNumbersWithSignFractionAndBlanks) {
  struct Case {
    const char* Text;
    double Value;
  } const cases[] = {
      {"5", 5},         {"-3", -3},        {"+2", 2},          {"2.5", 2.5},       {".5", 0.5},
      {"5.", 5},        {"0", 0},          {"007", 7},         {"-.25", -0.25},    {"+5.", 5},
      {"  7  ", 7},     {"\t-1.25\t", -1.25}, {" \t 9", 9},    {"0.1", 0.1},       {"32767.5", 32767.5},
      {"-32768.5", -32768.5}, {"123456789.125", 123456789.125},
      {"99999999999999999999", 1e20},
  };
  for (const Case& c : cases) {
    // The quotes make leading and trailing blanks visible in a failure message.
    SCOPED_TRACE(std::string("\"") + c.Text + "\"");
    const auto parsed = ParseNumber(c.Text);
    ASSERT_TRUE(parsed);
    // An exact comparison is right here: for text such as "0.1", which no double holds exactly,
    // the parser must pick the same nearest double as the compiler does for the literal. Twenty
    // nines likewise round to 1e20.
    EXPECT_EQ(*parsed, c.Value);
  }
}

TEST(ParseNumber, RejectsEverythingElse) {
  // Much of this is text that strtod would take, wholly or in part: exponents, hex, "inf" and
  // "nan". At least one digit is required, so a sign or a point alone fails. Blanks and tabs may
  // surround a number, as the cases above show, but a line end may not, and neither may a blank
  // stand inside it.
  const char* const cases[] = {
      "",     " ",    "\t",   "+",    "-",    ".",    " . ",  "+.",   "-.",   "1e3",  "1E3",  "1e",
      "e3",   "0x10", "0X1A", "1,5",  "1,000", "inf", "-inf", "Infinity", "nan", "NaN",  "--1",  "+-1",
      "-+1",  "1 2",  "1. 5", "- 1",  "1..2", "1.2.3", "12a", "a12",  "\n5",  "5\n",  "5\r",  "1_000",
      "$5",   "5%",
      "\u00A05",  // a no-break space (UTF-8), then 5: \u takes exactly four hex digits
  };
  for (const char* text : cases) {
    SCOPED_TRACE(std::string("\"") + text + "\"");
    EXPECT_FALSE(ParseNumber(text));
  }
}

TEST(ParseNumber, TextBeyondTheDoubleRange) {
  // A 1 with 400 zeros is 1e400, beyond the largest double of about 1.8e308. It is still
  // well-formed, so the result is infinity and not an empty optional; an empty one is kept for
  // text that is no number.
  const std::string huge = "1" + std::string(400, '0');
  const auto big = ParseNumber(huge);
  ASSERT_TRUE(big);
  EXPECT_TRUE(std::isinf(*big) && *big > 0);
  const auto negative = ParseNumber("-" + huge);
  ASSERT_TRUE(negative);
  EXPECT_TRUE(std::isinf(*negative) && *negative < 0);
  // This is 1e-401, smaller than the smallest positive double of about 4.9e-324, so it comes out
  // as zero and still counts as a number.
  const auto tiny = ParseNumber("0." + std::string(400, '0') + "1");
  ASSERT_TRUE(tiny);
  EXPECT_EQ(*tiny, 0.0);
  // Leading zeros are not a large whole part.
  const auto padded = ParseNumber(std::string(400, '0') + ".5");
  // A check on the text's length instead of its value would refuse these 400 zeros.
  ASSERT_TRUE(padded);
  EXPECT_EQ(*padded, 0.5);
}

TEST(ParseNumber, IgnoresTheLocale) {
  // Systems spell the same locale differently, so several names are tried and the first one
  // installed is used.
  const char* const commaLocales[] = {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8", "de_DE", "fr_FR"};
  const char* chosen = nullptr;
  for (const char* name : commaLocales) {
    // A null result means that the locale is not available and that the current one is unchanged,
    // so the loop can simply go on to the next name.
    if (std::setlocale(LC_ALL, name) != nullptr) {
      chosen = name;
      break;
    }
  }
  if (chosen == nullptr) GTEST_SKIP() << "no locale with a decimal comma is installed";
  // Both texts are parsed while the comma locale is active, and the results are kept for the
  // checks further down.
  const auto point = ParseNumber("2.5");
  const auto comma = ParseNumber("2,5");
  // The locale belongs to the whole process. It is put back before the first ASSERT, because a
  // failing ASSERT leaves the function and would otherwise pass the comma on to later tests.
  std::setlocale(LC_ALL, "C");
  ASSERT_TRUE(point) << chosen;
  EXPECT_EQ(*point, 2.5);
  EXPECT_FALSE(comma) << chosen;
}

// ---------------------------------------------------------------------------------------------
// ConvertControls

// The dialog example: 50 particles, tail length 10, Tail Trail and Collisions ticked, Bounce,
// 3 collision phases, 2 gravity phases, Line Up clear.
DialogModel ExampleModel() {
  DialogModel m;
  m.txtNP = "50";
  m.txtLT = "10";
  m.txtPhC = "3";
  m.txtPhG = "2";
  m.Check1 = 1;
  m.Check2 = 1;
  m.Check3 = 0;
  m.Option1 = Selected(Bounce);
  return m;
}
// The example as stored: the counts are one less than shown (50 gives 49, 10 gives 9), a ticked
// box or a selected mode is -1, and the phases 3 and 2 are unchanged.
constexpr Settings ExampleSettings{49, 9, 0, -1, -1, -1, 0, 0, 3, 2, 0};
// The same eleven values as 16-bit numbers, low byte first, 22 bytes in all: 0x31 0x00 is 49, and
// 0xFF 0xFF is -1.
const Bytes ExampleBytes = {0x31, 0x00, 0x09, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                            0xFF, 0x00, 0x00, 0x00, 0x00, 0x03, 0x00, 0x02, 0x00, 0x00, 0x00};

// Returns a reference into the model, so that a table case can overwrite one box by name. A name
// that matches none of the three tests means txtPhG, so the tables must spell the names exactly.
std::string& Box(DialogModel& m, const std::string& name) {
  if (name == "txtNP") return m.txtNP;
  if (name == "txtLT") return m.txtLT;
  if (name == "txtPhC") return m.txtPhC;
  return m.txtPhG;
}

// The settings field that the box of this name is saved to. It must stay in step with Box above,
// including the last case, which takes the remaining name.
std::int16_t& Field(Settings& s, const std::string& box) {
  if (box == "txtNP") return s.ParticleMax;
  if (box == "txtLT") return s.TailMax;
  if (box == "txtPhC") return s.CollisionPhases;
  return s.GravityPhases;
}

// The label texts that an error message must start with. They repeat the captions in the layout
// test further down, so a caption changed there has to be changed here too.
const std::map<std::string, std::string> LabelOf = {
    {"txtNP", "Number of Particles:"},
    {"txtLT", "Tail Length:"},
    {"txtPhC", "Collision Phases:"},
    {"txtPhG", "Gravity Phases:"},
};

TEST(ConvertControls, ExampleGivesTheExampleSettings) {
  const Converted c = ConvertControls(ExampleModel());
  ASSERT_FALSE(c.Error);
  // A conversion gives either Values or Error. Values is asserted first because the next line
  // dereferences it.
  ASSERT_TRUE(c.Values);
  EXPECT_EQ(*c.Values, ExampleSettings);
}

// For counts the 1 comes off before the rounding: "2.5" gives 1.5 and then 2, whereas rounding
// first would give 2 and then 1. The range applies to the rounded result, so "-32768.5" still fits
// as -32768, but "-32768.6" becomes -32769 and is refused.
TEST(ConvertControls, TextBoxesRoundHalfToEvenWithinThe16BitRange) {
  struct Case {
    const char* Box;
    const char* Text;
    std::optional<std::int16_t> Stored;  // nothing: the box cannot be saved
  } const cases[] = {
      // Counts: the number typed minus 1, then rounded.
      {"txtNP", "2.5", 2},   // 1.5 -> 2
      {"txtNP", "3.5", 2},   // 2.5 -> 2
      {"txtNP", "1.5", 0},   // 0.5 -> 0
      {"txtNP", "0", -1},
      {"txtNP", " 12 ", 11},
      {"txtNP", "9999", 9998},
      {"txtNP", "32768", 32767},
      {"txtNP", "32768.4", 32767},
      {"txtNP", "32768.5", std::nullopt},  // 32767.5 -> 32768
      {"txtNP", "-32767", -32768},
      {"txtNP", "-32767.5", -32768},        // -32768.5 -> -32768
      {"txtNP", "-32768", std::nullopt},
      {"txtNP", "", std::nullopt},
      {"txtNP", "ab", std::nullopt},
      {"txtLT", "2.5", 2},
      {"txtLT", "0", -1},
      {"txtLT", "32768", 32767},
      {"txtLT", "32769", std::nullopt},
      {"txtLT", " ", std::nullopt},
      // Phases: converted straight.
      {"txtPhC", "2.5", 2},
      {"txtPhC", "3.5", 4},
      {"txtPhC", "-0.5", 0},
      {"txtPhC", "-1.5", -2},
      {"txtPhC", "32767", 32767},
      {"txtPhC", "32767.4", 32767},
      {"txtPhC", "32767.5", std::nullopt},
      {"txtPhC", "-32768.5", -32768},
      {"txtPhC", "-32768.6", std::nullopt},
      {"txtPhC", "40000", std::nullopt},
      {"txtPhC", "1e3", std::nullopt},
      {"txtPhG", "", std::nullopt},
      {"txtPhG", "7", 7},
      {"txtPhG", "1.5", 2},
      {"txtPhG", "-40000", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.Box) + " = \"" + c.Text + "\"");
    DialogModel m = ExampleModel();
    Box(m, c.Box) = c.Text;
    const Converted got = ConvertControls(m);
    if (c.Stored) {
      ASSERT_FALSE(got.Error) << got.Error->Message;
      ASSERT_TRUE(got.Values);
      // The expectation is the example with one field replaced, so the comparison also shows that
      // the other fields were left as they were.
      Settings expected = ExampleSettings;
      Field(expected, c.Box) = *c.Stored;
      EXPECT_EQ(*got.Values, expected);
    } else {
      // A bad box must give no values at all, not a partly filled record, and the error must carry
      // the box's name.
      EXPECT_FALSE(got.Values);
      ASSERT_TRUE(got.Error);
      EXPECT_EQ(got.Error->Box, c.Box);
    }
  }
}

TEST(ConvertControls, MessageNamesTheBoxByItsLabelAndGivesTheRange) {
  struct Case {
    // The limits as typed by the user. For counts they lie one above the 16-bit range, since 1 is
    // taken off: -32767 is stored as -32768 and 32768 as 32767.
    const char* Box;
    const char* Low;
    const char* High;
  } const cases[] = {
      {"txtNP", "-32767", "32768"},
      {"txtLT", "-32767", "32768"},
      {"txtPhC", "-32768", "32767"},
      {"txtPhG", "-32768", "32767"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Box);
    DialogModel m = ExampleModel();
    Box(m, c.Box) = "x";
    const Converted got = ConvertControls(m);
    ASSERT_TRUE(got.Error);
    EXPECT_THAT(got.Error->Message, StartsWith(LabelOf.at(c.Box)));
    EXPECT_THAT(got.Error->Message, HasSubstr(std::string("from ") + c.Low + " to " + c.High));
    // Each end of the range the message gives is one that really saves.
    for (const char* end : {c.Low, c.High}) {
      // The same model is used again, so each end replaces the text that was in the box before.
      Box(m, c.Box) = end;
      EXPECT_FALSE(ConvertControls(m).Error) << end;
    }
  }
}

TEST(ConvertControls, ReportsTheFirstBadBoxInTheOrderNPLTPhCPhG) {
  struct Case {
    // A set sorts its names, with txtLT ahead of txtNP, so the order in which the boxes are
    // spoiled has no bearing on which one is reported.
    std::set<std::string> Bad;
    const char* Reported;
  } const cases[] = {
      {{"txtNP", "txtLT", "txtPhC", "txtPhG"}, "txtNP"},
      {{"txtNP", "txtPhG"}, "txtNP"},
      {{"txtLT", "txtPhC"}, "txtLT"},
      {{"txtPhC", "txtPhG"}, "txtPhC"},
      {{"txtPhG"}, "txtPhG"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Reported);
    DialogModel m = ExampleModel();
    // Empty text is enough to make a box fail, since it holds no digit.
    for (const std::string& box : c.Bad) Box(m, box) = "";
    const Converted got = ConvertControls(m);
    ASSERT_TRUE(got.Error);
    EXPECT_EQ(got.Error->Box, c.Reported);
  }
}

TEST(ConvertControls, CheckBoxesAndOptions) {
  struct CheckCase {
    int Value;
    std::int16_t Flag;     // Check1 and Check2
    std::int16_t LineUp;   // Check3, unchanged
  } const checks[] = {{0, 0, 0}, {1, -1, 1}, {2, -1, 2}};
  for (const CheckCase& c : checks) {
    SCOPED_TRACE("check value " + std::to_string(c.Value));
    DialogModel m = ExampleModel();
    // All three boxes get the same state so that their difference shows: a grayed 2 is saved as -1
    // for the first two, while Line Up keeps the 2.
    m.Check1 = m.Check2 = m.Check3 = c.Value;
    // Values is dereferenced without a check because the example's text boxes all convert. The
    // result is copied into s, which outlives the temporary it came from.
    const Settings s = *ConvertControls(m).Values;
    EXPECT_EQ(s.TailTrail, c.Flag);
    EXPECT_EQ(s.Collisions, c.Flag);
    EXPECT_EQ(s.LineUp, c.LineUp);
  }

  // The members share their names with the helper functions Selected and Modes but hide them only
  // inside this struct. The table below and the loop still call the functions.
  struct OptionCase {
    int Selected;
    Settings Modes;
  } const options[] = {
      {Wrap, Modes(-1, 0, 0, 0)},   {Bounce, Modes(0, -1, 0, 0)},  {None, Modes(0, 0, 0, 0)},
      {Center, Modes(0, 0, -1, 0)}, {Stretch, Modes(0, 0, 0, -1)},
  };
  for (const OptionCase& c : options) {
    SCOPED_TRACE("option " + std::to_string(c.Selected));
    DialogModel m = ExampleModel();
    m.Option1 = Selected(c.Selected);
    const Settings s = *ConvertControls(m).Values;
    EXPECT_EQ(s.WrapScreen, c.Modes.WrapScreen);
    EXPECT_EQ(s.Bounce, c.Modes.Bounce);
    EXPECT_EQ(s.CenterCamera, c.Modes.CenterCamera);
    EXPECT_EQ(s.StretchToFit, c.Modes.StretchToFit);
  }
}

// ---------------------------------------------------------------------------------------------
// SaveSettings with the file

class SaveSettingsTest : public ::testing::Test {
 protected:
  // What configure mode does: the dialog's load reads the file, then the controls are filled.
  DialogModel Open() {
    Settings loaded;
    // LoadSettings returns an error or nothing, so false means success. EXPECT is used because
    // ASSERT returns without a value and does not compile in a function that returns one.
    EXPECT_FALSE(LoadSettings(path, loaded));
    DialogModel m;
    Form_Load(m, loaded);
    return m;
  }
  Settings Reload() {
    // Starts from a new Settings, so the result shows what the file holds and not what globals was
    // given by the save.
    Settings s;
    EXPECT_FALSE(LoadSettings(path, s));
    return s;
  }

  // The order of the members matters: path is built from folder, and members are initialised in
  // the order they are declared.
  TempFolder folder;
  std::string path = SettingsPath(folder.Path().string());
  Settings globals;
};

TEST_F(SaveSettingsTest, ExampleWritesTheExampleBytes) {
  // SaveSettings also returns an error or nothing. On success it fills globals as well as the
  // file, and both are checked below.
  ASSERT_FALSE(SaveSettings(ExampleModel(), globals, path));
  EXPECT_EQ(ReadBytes(path), ExampleBytes);
  EXPECT_EQ(globals, ExampleSettings);
}

TEST_F(SaveSettingsTest, BoxThatCannotBeSavedLeavesTheFileAndTheGlobalsAlone) {
  Bytes before(25, 0xFF);  // a record of -1s and a tail of three bytes
  // Three different tail bytes after the 22-byte record, so that a cut, a shift or an overwrite
  // would show.
  before[22] = 0x12;
  before[23] = 0x34;
  before[24] = 0x56;
  struct Case {
    const char* Box;
    const char* Text;
  } const cases[] = {{"txtPhG", ""}, {"txtPhC", "40000"}, {"txtNP", "abc"}, {"txtLT", "1e2"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.Box) + " = \"" + c.Text + "\"");
    DialogModel m = ExampleModel();
    Box(m, c.Box) = c.Text;

    WriteBytes(path, before);
    // The time is compared along with the bytes, to catch a save that writes the same content
    // back.
    const auto touched = fs::last_write_time(path);
    // Reset for every case, so that the check on globals below does not depend on an earlier
    // round.
    globals = Settings{};
    const auto error = SaveSettings(m, globals, path);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->Box, c.Box);
    EXPECT_EQ(ReadBytes(path), before);
    EXPECT_EQ(fs::last_write_time(path), touched);
    EXPECT_EQ(globals, Settings{});

    // The second attempt starts with no file, because an open that creates it before the
    // conversion has succeeded would go unseen while the file is there.
    fs::remove(path);
    EXPECT_TRUE(SaveSettings(m, globals, path));
    EXPECT_FALSE(fs::exists(path)) << "a failed save must not even create the file";
  }
}

TEST_F(SaveSettingsTest, NoneAboveWritesZeroForEveryMode) {
  // All eleven values are -1, so every mode is on and the dialog opens with Stretch selected.
  // Selecting None must then clear all four flags, not just the one shown.
  WriteBytes(path, Bytes(22, 0xFF));
  DialogModel m = Open();
  m.SetOption(None, true);
  ASSERT_FALSE(SaveSettings(m, globals, path));
  const Settings s = Reload();
  EXPECT_EQ(s.WrapScreen, 0);
  EXPECT_EQ(s.Bounce, 0);
  EXPECT_EQ(s.CenterCamera, 0);
  EXPECT_EQ(s.StretchToFit, 0);
  EXPECT_EQ(s.TailTrail, -1) << "the other flags are kept";
}

TEST_F(SaveSettingsTest, WrapAndCenterOpensAsCenterAndSavesWrapOff) {
  Settings stored = ExampleSettings;
  // The example has Bounce on. It is cleared so that Wrap and Center are the two modes in
  // conflict.
  stored.Bounce = 0;
  stored.WrapScreen = -1;
  stored.CenterCamera = -1;
  ASSERT_FALSE(WriteSettings(path, stored));
  const DialogModel m = Open();
  EXPECT_EQ(m.Option1, Selected(Center));
  ASSERT_FALSE(SaveSettings(m, globals, path));
  // The group holds one selection, so a save keeps the winning mode and drops the other: Wrap goes
  // from -1 to 0 and everything else comes back as stored.
  Settings expected = stored;
  expected.WrapScreen = 0;
  EXPECT_EQ(Reload(), expected);
}

TEST_F(SaveSettingsTest, StretchAloneOpensAsStretchAndIsKept) {
  Settings stored = ExampleSettings;
  // With Bounce off, Stretch is the one mode set, so nothing is lost between the opening and the
  // save.
  stored.Bounce = 0;
  stored.StretchToFit = -1;
  ASSERT_FALSE(WriteSettings(path, stored));
  const DialogModel m = Open();
  EXPECT_EQ(m.Option1, Selected(Stretch));
  ASSERT_FALSE(SaveSettings(m, globals, path));
  EXPECT_EQ(Reload(), stored);
}

TEST_F(SaveSettingsTest, SavedValuesAreWhatTheNextOpenShows) {
  struct Case {
    const char* Name;
    // A plain function pointer is enough, since the lambdas in the table capture nothing.
    void (*Edit)(DialogModel&);
    const char* NP;
    const char* PhC;
    int Check3;
  } const cases[] = {
      {"2.5 particles", [](DialogModel& m) { m.txtNP = "2.5"; }, "3", "3", 0},
      {"3.5 particles", [](DialogModel& m) { m.txtNP = "3.5"; }, "3", "3", 0},
      {"1.5 particles", [](DialogModel& m) { m.txtNP = "1.5"; }, "1", "3", 0},
      {"0 particles", [](DialogModel& m) { m.txtNP = "0"; }, "0", "3", 0},
      {"3.5 collision phases", [](DialogModel& m) { m.txtPhC = "3.5"; }, "50", "4", 0},
      {"line up ticked", [](DialogModel& m) { m.Check3 = 1; }, "50", "3", 1},
      {"line up grayed", [](DialogModel& m) { m.Check3 = 2; }, "50", "3", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    DialogModel m = ExampleModel();
    c.Edit(m);
    ASSERT_FALSE(SaveSettings(m, globals, path));
    const DialogModel first = Open();
    EXPECT_EQ(first.txtNP, c.NP);
    EXPECT_EQ(first.txtPhC, c.PhC);
    EXPECT_EQ(first.Check3, c.Check3);

    // Saving again without touching anything changes no byte.
    const auto once = ReadBytes(path);
    // The first save rounds what was typed; from then on the texts shown are whole numbers that
    // convert back to the same values.
    ASSERT_FALSE(SaveSettings(first, globals, path));
    EXPECT_EQ(ReadBytes(path), once);
  }
}

TEST_F(SaveSettingsTest, LargestStoredCountSurvivesAnOpenAndASave) {
  Settings stored = ExampleSettings;
  // 32767 is shown as "32768", and taking off 1 gives 32767 again. A conversion that checked the
  // typed number against the 16-bit range before the subtraction would refuse it.
  stored.ParticleMax = 32767;
  stored.TailMax = 32767;
  ASSERT_FALSE(WriteSettings(path, stored));
  const DialogModel m = Open();
  ASSERT_FALSE(SaveSettings(m, globals, path));
  EXPECT_EQ(Reload(), stored);
}

TEST_F(SaveSettingsTest, HandEditedFlagsAreSavedAsTrue) {
  Settings stored = ExampleSettings;
  stored.TailTrail = 5;
  // The absolute value of -32768 does not fit in 16 bits, so it has to be taken in a wider type.
  // The box then shows 1, which is saved as -1.
  stored.Collisions = -32768;
  ASSERT_FALSE(WriteSettings(path, stored));
  ASSERT_FALSE(SaveSettings(Open(), globals, path));
  const Settings s = Reload();
  EXPECT_EQ(s.TailTrail, -1);
  EXPECT_EQ(s.Collisions, -1);
}

TEST_F(SaveSettingsTest, WriteFailureIsReportedWithTheSystemText) {
  // An ordinary file stands where the settings folder would have to be, so no file can be made
  // below it and the write must fail whatever rights the user has.
  WriteBytes(folder.File("plain"), {});
  const std::string impossible = SettingsPath(folder.File("plain"));
  const auto error = SaveSettings(ExampleModel(), globals, impossible);
  ASSERT_TRUE(error);
  EXPECT_TRUE(error->Box.empty()) << "no box is to blame";
  EXPECT_THAT(error->Message, StartsWith(impossible + ": "));
  // The 2 stands for the ": " after the path, so this asks for at least one character of system
  // text behind it.
  EXPECT_GT(error->Message.size(), impossible.size() + 2);
}

// ---------------------------------------------------------------------------------------------
// Layout

const ControlLayout& Control(std::string_view name) {
  // The result refers to the entry in the table itself, so DialogLayout has to hand out a table
  // that outlives the call.
  for (const ControlLayout& c : DialogLayout())
    if (c.Name == name) return c;
  // A misspelt or missing name ends the test with that name in the exception, instead of comparing
  // against a wrong control.
  throw std::out_of_range(std::string(name));
}

// The keyboard's order is the one the backends build the controls in; which slot of the table
// holds which control is nobody's business.
TEST(DialogLayout, TheKeyboardRunsInTheTabColumnsOrderWithTheLineLast) {
  const std::vector<std::string_view> expected = {
      "Label1(0)", "txtNP",      "Label2",     "Check1", "Label1(1)", "txtLT",     "Check2",
      "Option1(0)", "Option1(1)", "Option1(2)", "Command1", "Option1(3)", "Option1(4)", "txtPhC",
      "Label1(2)", "Label1(3)",  "txtPhG",     "Check3", "Line1"};
  const auto order = DialogTabOrder();
  // Asserted first because the checks below use order.back(), which needs a list that is not
  // empty.
  ASSERT_EQ(order.size(), DialogLayout().size());
  std::vector<std::string_view> names;
  for (const ControlLayout* c : order) names.push_back(c->Name);
  EXPECT_EQ(names, expected);
  // The loop stops one short of the end: of 19 entries it compares the first 18, since the line's
  // TabIndex of -1 would break the rising order. The strict comparison also rules out two controls
  // with the same index.
  for (std::size_t k = 1; k + 1 < order.size(); ++k) EXPECT_LT(order[k - 1]->TabIndex, order[k]->TabIndex);
  EXPECT_EQ(order.back()->Kind, ControlKind::Line);
  EXPECT_EQ(order.back()->TabIndex, -1);
}

TEST(DialogLayout, FocusStartsInTheNumberOfParticles) {
  const ControlLayout* first = nullptr;
  for (const ControlLayout& c : DialogLayout()) {
    // Label1(0) comes before txtNP in the tab order but takes no focus, so labels and the line are
    // left out of the search for the lowest TabIndex.
    const bool focusable = c.Kind != ControlKind::Label && c.Kind != ControlKind::Line;
    if (focusable && (first == nullptr || c.TabIndex < first->TabIndex)) first = &c;
  }
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->Name, "txtNP");
}

TEST(DialogLayout, CaptionsKindsAndFonts) {
  struct Case {
    std::string_view Name;
    ControlKind Kind;
    std::string_view Caption;
    bool Bold;
    // Both count boxes have 4 here, yet the model accepts longer text such as "32768"; the limit
    // is a property of the layout, not of the conversion.
    int MaxLength;
  } const cases[] = {
      {"Label2", ControlKind::Label, "Vornel", true, 0},
      {"Label1(0)", ControlKind::Label, "Number of Particles:", false, 0},
      {"Label1(1)", ControlKind::Label, "Tail Length:", false, 0},
      {"Label1(2)", ControlKind::Label, "Gravity Phases:", false, 0},
      {"Label1(3)", ControlKind::Label, "Collision Phases:", false, 0},
      {"txtNP", ControlKind::TextBox, "", false, 4},
      {"txtLT", ControlKind::TextBox, "", false, 4},
      {"txtPhC", ControlKind::TextBox, "", false, 0},
      {"txtPhG", ControlKind::TextBox, "", false, 0},
      {"Check1", ControlKind::CheckBox, "Tail Trail:", true, 0},
      {"Check2", ControlKind::CheckBox, "Collisions:", true, 0},
      {"Check3", ControlKind::CheckBox, "Line Up:", false, 0},
      {"Option1(0)", ControlKind::OptionButton, "Wrap Screen", false, 0},
      {"Option1(1)", ControlKind::OptionButton, "Bounce", false, 0},
      {"Option1(2)", ControlKind::OptionButton, "None Above", false, 0},
      {"Option1(3)", ControlKind::OptionButton, "Center Camera by Average Weight", false, 0},
      {"Option1(4)", ControlKind::OptionButton, "Stretch To Fit", false, 0},
      {"Command1", ControlKind::CommandButton, "Save", false, 0},
      {"Line1", ControlKind::Line, "", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.Name));
    const ControlLayout& got = Control(c.Name);
    EXPECT_EQ(got.Kind, c.Kind);
    EXPECT_EQ(got.Caption, c.Caption);
    EXPECT_EQ(got.Bold, c.Bold);
    EXPECT_EQ(got.MaxLength, c.MaxLength);
  }
}

// Where the controls stand is checked by what the layout achieves, not by a copy of its numbers:
// a left column of labelled boxes and check boxes, a column of modes right of the separating
// line, the title above both and Save below the modes, nothing overlapping anything.
bool Overlap(const ControlLayout& a, const ControlLayout& b) {
  // Strict comparisons let two controls share an edge: one from 0 to 100 and another starting at
  // 100 do not overlap.
  return a.Left < b.Left + b.Width && b.Left < a.Left + a.Width && a.Top < b.Top + b.Height && b.Top < a.Top + a.Height;
}

TEST(DialogLayout, NoControlCoversAnother) {
  for (const ControlLayout& a : DialogLayout()) {
    for (const ControlLayout& b : DialogLayout()) {
      // A line's Width and Height are coordinates of its second end and not sizes, so the overlap
      // formula does not apply to it.
      if (&a == &b || a.Kind == ControlKind::Line || b.Kind == ControlKind::Line) continue;
      EXPECT_FALSE(Overlap(a, b)) << a.Name << " and " << b.Name;
    }
  }
}

TEST(DialogLayout, TheLineSplitsTheBoxesFromTheModesWithTheTitleAboveAndSaveBelow) {
  // The line is kept as its two ends, (x1, y1) and (x2, y2).
  const ControlLayout& line = Control("Line1");
  // Left and Width are x1 and x2 here, so equal values mean an upright line. Top and Height are y1
  // and y2, and the next check puts the first end above the second.
  EXPECT_EQ(line.Left, line.Width) << "not vertical";
  EXPECT_LT(line.Top, line.Height);
  EXPECT_GT(line.Left, 0);
  EXPECT_LT(line.Left, DialogWidthTwips);

  const ControlLayout& title = Control("Label2");
  // Listed from top to bottom. The first entry gives the left edge and the width that the others
  // must share.
  const std::string_view modes[] = {"Option1(0)", "Option1(1)", "Option1(3)", "Option1(4)", "Option1(2)"};
  for (const ControlLayout& c : DialogLayout()) {
    SCOPED_TRACE(std::string(c.Name));
    if (c.Kind == ControlKind::Line || &c == &title) continue;
    EXPECT_GE(c.Top, title.Top + title.Height) << "not below the title";
    EXPECT_GE(c.Top, line.Top) << "above the line's top";
    if (c.Kind == ControlKind::OptionButton || c.Kind == ControlKind::CommandButton) {
      EXPECT_GT(c.Left, line.Left) << "not right of the line";
    } else {
      EXPECT_LT(c.Left + c.Width, line.Left) << "not left of the line";
    }
  }
  // The line runs beside the whole column of modes, and Save stands below its end, under them.
  const ControlLayout& save = Control("Command1");
  for (std::string_view name : modes) {
    SCOPED_TRACE(std::string(name));
    const ControlLayout& o = Control(name);
    EXPECT_EQ(o.Left, Control(modes[0]).Left);
    EXPECT_EQ(o.Width, Control(modes[0]).Width);
    // line.Height is the y of the line's lower end, so this compares two positions, not a position
    // with a length.
    EXPECT_LE(o.Top + o.Height, line.Height);
    EXPECT_GE(save.Top, o.Top + o.Height) << "Save is not below this mode";
  }
  EXPECT_GE(save.Top, line.Height);
  // The one long caption gets the room of two lines; the others one.
  EXPECT_GT(Control("Option1(3)").Height, Control("Option1(0)").Height);
}

TEST(DialogLayout, TheLeftColumnReadsDownInTheSettingsOrder) {
  // Boxes one above the other in one column, of one size; check boxes likewise, between them.
  const std::string_view column[] = {"txtNP", "txtLT", "Check1", "Check2", "txtPhC", "txtPhG", "Check3"};
  // The bottom edge of the control before. Each one must start at or below it, so touching is
  // allowed and overlapping is not.
  int below = 0;
  for (std::string_view name : column) {
    SCOPED_TRACE(std::string(name));
    const ControlLayout& c = Control(name);
    // Boxes are measured against txtNP and check boxes against Check1, because the two kinds may
    // differ in place and size.
    const ControlLayout& first = Control(c.Kind == ControlKind::TextBox ? "txtNP" : "Check1");
    EXPECT_EQ(c.Left, first.Left);
    EXPECT_EQ(c.Width, first.Width);
    EXPECT_EQ(c.Height, first.Height);
    EXPECT_GE(c.Top, below);
    below = c.Top + c.Height;
  }
}

TEST(DialogLayout, ControlsLineUpInsideTheClientArea) {
  // Each label ends at 1665, 135 twips left of its box, on the box's top line.
  const std::pair<std::string_view, std::string_view> labelled[] = {
      {"Label1(0)", "txtNP"}, {"Label1(1)", "txtLT"}, {"Label1(3)", "txtPhC"}, {"Label1(2)", "txtPhG"}};
  for (const auto& [label, box] : labelled) {
    SCOPED_TRACE(std::string(box));
    const ControlLayout& l = Control(label);
    const ControlLayout& b = Control(box);
    EXPECT_EQ(l.Left + l.Width, 1665);
    EXPECT_EQ(b.Left - (l.Left + l.Width), 135);
    EXPECT_EQ(l.Top, b.Top);
  }

  // The five modes in one column, top to bottom with "None Above" last, none overlapping.
  int below = 0;
  for (std::string_view name : {"Option1(0)", "Option1(1)", "Option1(3)", "Option1(4)", "Option1(2)"}) {
    SCOPED_TRACE(std::string(name));
    const ControlLayout& o = Control(name);
    EXPECT_GE(o.Top, below);
    below = o.Top + o.Height;
  }

  for (const ControlLayout& c : DialogLayout()) {
    SCOPED_TRACE(std::string(c.Name));
    // Adding Left and Width of the line would add two x positions, so its place inside the
    // dialog's width is checked in the test of the line instead.
    if (c.Kind == ControlKind::Line) continue;
    EXPECT_GE(c.Left, 0);
    EXPECT_GE(c.Top, 0);
    EXPECT_LE(c.Left + c.Width, DialogWidthTwips);
    EXPECT_LE(c.Top + c.Height, DialogHeightTwips);
  }
}

}  // namespace
}  // namespace settings

namespace {

// The number is read right behind the prefix, so for Option1 the prefix includes the opening
// bracket, and the closing one after the digit does no harm. Nothing after the prefix, another
// prefix or a character that is no digit gives -1, which cannot be mistaken for button 0.
TEST(ControlNumber, ReadsTheDigitAfterThePrefix) {
  EXPECT_EQ(settings::ControlNumber("Option1(3)", "Option1("), 3);
  EXPECT_EQ(settings::ControlNumber("Check2", "Check"), 2);
  EXPECT_EQ(settings::ControlNumber("Check", "Check"), -1);
  EXPECT_EQ(settings::ControlNumber("txtNP", "Check"), -1);
  EXPECT_EQ(settings::ControlNumber("Option1(x)", "Option1("), -1);
}

}  // namespace
