// Vornel added to the hacks of ~/.xscreensaver: once, first in the list, every other line kept;
// and chosen as the one hack to run, by its place in the list as XScreenSaver counts it.

#include "tools/xscreensaver_file.h"

#include <optional>
#include <string>

#include <gtest/gtest.h>

namespace tools {
namespace {

// The layout xscreensaver-settings writes and its app-defaults file uses.
const std::string Defaults =
    "*timeout:\t\t0:10:00\n"
    "*programs:\t\t\t\t\t\t\t\t      \\\n"
    "\t\t\t\tmaze --root\t\t\t\t    \\n\\\n"
    "- GL: \t\t\t\tsuperquadrics --root\t\t\t    \\n\\\n"
    "\t\t\t\tattraction --root\t\t\t    \\n\n"
    "\n"
    "*pointerHysteresis:\t10\n";
const std::string VornelLine = "\t\t\t\tvornel --root\t\t\t\t    \\n\\\n";

TEST(AddToPrograms, GoesFirstInTheUsersListAndKeepsEveryOtherLine) {
  const std::string user =
      "# XScreenSaver Preferences File\n"
      "timeout:\t0:05:00\n"
      "programs:\t\t\t\t\t\t\t\t      \\\n"
      "\t\t\t\tmaze --root\t\t\t\t    \\n\\\n"
      "-\t\t\t\tgrav --root\t\t\t\t    \\n\n"
      "\n"
      "pointerHysteresis:\t10\n";
  const auto edit = AddToPrograms(user, Defaults);
  ASSERT_TRUE(edit);
  EXPECT_TRUE(edit->Changed);
  const std::size_t at = user.find("\t\t\t\tmaze");
  EXPECT_EQ(edit->Text, user.substr(0, at) + VornelLine + user.substr(at));
  // Twice: nothing more.
  const auto again = AddToPrograms(edit->Text, Defaults);
  ASSERT_TRUE(again);
  EXPECT_FALSE(again->Changed);
  EXPECT_EQ(again->Text, edit->Text);
}

TEST(AddToPrograms, AnyEntryThatRunsVornelCountsAsListed) {
  for (const std::string entry : {"vornel --root", "vornel --root --particles 800", "- vornel --root",
                                  "-  GL: vornel --root", "\"Vornel\" /usr/libexec/xscreensaver/vornel --root",
                                  "maze --root \\n vornel"}) {
    const std::string user = "programs: " + entry + "\n";
    const auto edit = AddToPrograms(user, Defaults);
    ASSERT_TRUE(edit) << entry;
    EXPECT_FALSE(edit->Changed) << entry;
  }
  // A program whose name only begins or ends with it is another one.
  for (const std::string entry : {"vornelx --root", "xvornel --root", "maze --root vornel"}) {
    const auto edit = AddToPrograms("programs: " + entry + "\n", Defaults);
    ASSERT_TRUE(edit) << entry;
    EXPECT_TRUE(edit->Changed) << entry;
  }
}

TEST(AddToPrograms, AOneLineListKeepsItsEntryAfterVornel) {
  const auto edit = AddToPrograms("mode: one\nprograms: maze --root\nlock: False\n", Defaults);
  ASSERT_TRUE(edit);
  EXPECT_EQ(edit->Text, "mode: one\nprograms:\t\t\t\t\t\t\t\t      \\\n" + VornelLine +
                            "\t\t\t\tmaze --root\nlock: False\n");
}

TEST(AddToPrograms, WithoutAListTheDefaultsListIsCopiedAfterVornel) {
  const std::string expected =
      "programs:\t\t\t\t\t\t\t\t      \\\n" + VornelLine +
      "\t\t\t\tmaze --root\t\t\t\t    \\n\\\n"
      "- GL: \t\t\t\tsuperquadrics --root\t\t\t    \\n\\\n"
      "\t\t\t\tattraction --root\t\t\t    \\n\n";
  // No file at all, and a file with other settings only (a line without its line break too).
  for (const std::string& user : {std::string(), std::string("mode: random\nlock: True\n"), std::string("lock: True")}) {
    const auto edit = AddToPrograms(user, Defaults);
    ASSERT_TRUE(edit);
    EXPECT_TRUE(edit->Changed);
    const std::string kept = user.empty() || user.back() == '\n' ? user : user + "\n";
    EXPECT_EQ(edit->Text, kept + expected) << user;
  }
  // Without the defaults there is nothing to keep the user's hacks from.
  EXPECT_FALSE(AddToPrograms("lock: True\n", ""));
  EXPECT_FALSE(AddToPrograms("", "*timeout: 0:10:00\n"));
}

// The daemon counts the "selected:" hack among every entry of the list, disabled ones too
// (checked with Debian's xscreensaver 6.06: "- maze" first, "selected: 1" runs the second
// entry), and skips entries that hold only blanks.
TEST(VornelIndex, CountsEveryEntryTheDaemonReads) {
  const struct {
    std::string Text;
    std::optional<int> Index;
  } cases[] = {
      {"programs: vornel --root\n", 0},
      {"programs:\t\\\n\tmaze --root \\n\\\n-\tgrav --root \\n\\\n\tvornel --root \\n\n", 2},
      {"programs: - GL: maze --root \\n \\n\t\\n \"Vornel\" /usr/libexec/xscreensaver/vornel --root\n", 1},
      {"programs: maze --root \\n - vornel --root \\n vornel --root --fps\n", 1},
      // A line that only continues another resource names none.
      {"textProgram: fortune \\\nprograms: vornel --root\nprograms: maze --root \\n vornel --root\n", 1},
      {"programs: maze --root \\n vornelx --root\n", std::nullopt},
      {"mode: one\nselected: 0\n", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(VornelIndex(c.Text), c.Index) << c.Text;
}

TEST(SelectVornel, AddsModeAndSelectedBeforeTheListWhenTheFileHasNeither) {
  const std::string user =
      "timeout:\t0:05:00\n"
      "programs:\t\t\t\t\t\t\t\t      \\\n"
      "-\t\t\t\tmaze --root\t\t\t\t    \\n\\\n" + VornelLine +
      "\t\t\t\tattraction --root\t\t\t    \\n\n"
      "lock:\tFalse\n";
  const auto edit = SelectVornel(user);
  ASSERT_TRUE(edit);
  EXPECT_TRUE(edit->Changed);
  const std::size_t at = user.find("programs:");
  EXPECT_EQ(edit->Text, user.substr(0, at) + "mode:\t\tone\nselected:\t\t1\n" + user.substr(at));
  const auto again = SelectVornel(edit->Text);
  ASSERT_TRUE(again);
  EXPECT_FALSE(again->Changed);
  EXPECT_EQ(again->Text, edit->Text);
}

TEST(SelectVornel, SetsTheLinesThatAreThereAndKeepsEveryOtherOne) {
  // As xscreensaver-settings writes them, and a later line of the same resource, which the
  // daemon reads last and so would win.
  const std::string head = "# XScreenSaver Preferences File\ntimeout:\t0:10:00\n";
  const std::string tail =
      "lock:\t\tFalse\n"
      "programs:\t\t\t\t\t\t\t\t      \\\n"
      "\t\t\t\tmaze --root\t\t\t\t    \\n\\\n" + VornelLine +
      "\t\t\t\tattraction --root\t\t\t    \\n\n"
      "  mode: random-same\n";
  const auto edit = SelectVornel(head + "mode:\t\trandom\nselected:\t\t17\n" + tail);
  ASSERT_TRUE(edit);
  EXPECT_TRUE(edit->Changed);
  const std::string expected = head + "mode:\t\tone\nselected:\t\t1\n" +
                               tail.substr(0, tail.find("  mode:")) + "  mode:\t\tone\n";
  EXPECT_EQ(edit->Text, expected);
  const auto again = SelectVornel(edit->Text);
  ASSERT_TRUE(again);
  EXPECT_FALSE(again->Changed);
  EXPECT_EQ(again->Text, expected);
  // Set already, in another layout: left as it is.
  const std::string set = "mode: one\nselected:  0 \nprograms: vornel --root\n";
  const auto kept = SelectVornel(set);
  ASSERT_TRUE(kept);
  EXPECT_FALSE(kept->Changed);
  EXPECT_EQ(kept->Text, set);
}

TEST(SelectVornel, NothingWhenTheListDoesNotRunVornel) {
  EXPECT_FALSE(SelectVornel("mode: random\nprograms: maze --root\n"));
  EXPECT_FALSE(SelectVornel("mode: random\n"));
}

}  // namespace
}  // namespace tools
