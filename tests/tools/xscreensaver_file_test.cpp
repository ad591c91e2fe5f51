// Vornel added to the hacks of ~/.xscreensaver: once, first in the list, every other line kept.

#include "tools/xscreensaver_file.h"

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

}  // namespace
}  // namespace tools
