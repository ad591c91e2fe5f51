/*
 * Checks FillManPage from both sides: the text it returns when the placeholders can be filled, and
 * the error it reports when one cannot. Expected numbers are read from the option table through
 * the two helpers, so a changed bound or default needs no edit here.
 */
#include "tools/man_page.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "settings/option_table.h"

namespace tools {
namespace {

// The lookup result is dereferenced at once, so name must be an option that the table holds.
std::string Range(const char* name) {
  const settings::OptionSpec* o = settings::FindOption(name);
  return std::to_string(o->Low) + " to " + std::to_string(o->High);
}

std::string Default(const char* name) { return std::to_string(settings::FindOption(name)->DefaultNumber); }

TEST(ManPage, PlaceholdersTakeTheTablesNumbersAndTheRestStaysAsItIs) {
  const FilledPage page =
      FillManPage(".TH X 6\n(@RANGE(--particles)@, by default @DEFAULT(--particles)@)\n"
                  "T}#@RANGE(--gravity-phases)@\ntail @DEFAULT(--tail-length)@");
  ASSERT_FALSE(page.Error) << page.Error->Message;
  EXPECT_EQ(page.Text, ".TH X 6\n(" + Range("--particles") + ", by default " + Default("--particles") + ")\nT}#" +
                           Range("--gravity-phases") + "\ntail " + Default("--tail-length"));
  EXPECT_EQ(FillManPage("no placeholder\n").Text, "no placeholder\n");
}

TEST(ManPage, APlaceholderThatNamesNoNumberOptionIsReportedWithItsLine) {
  struct BadCase {
    std::string Source;
    long Line;
    std::string Token;  ///< as the message quotes it
  };
  const std::vector<BadCase> cases = {
      {".TH X 6\n@RANGE(--trails)@\n", 2, "\"@RANGE(--trails)@\""},
      {"@DEFAULT(--fps)@", 1, "\"@DEFAULT(--fps)@\""},
      {"@LOW(--particles)@", 1, "\"@LOW(--particles)@\""},
      {"@RANGE(--nothing)@", 1, "\"@RANGE(--nothing)@\""},
      // Not closed on its line: the "@" of the next line does not close it.
      {"a\nb\n@RANGE(--particles)\n@", 3, "\"@RANGE(--particles)\""},
      {"@RANGE(--particles)@ and mail@example", 1, "\"@example\""},
  };
  for (const BadCase& c : cases) {
    const FilledPage page = FillManPage(c.Source);
    ASSERT_TRUE(page.Error) << c.Source;
    EXPECT_EQ(page.Error->Line, c.Line) << c.Source;
    EXPECT_EQ(page.Error->Message, c.Token + " is not @RANGE(--option)@ or @DEFAULT(--option)@ of a number option")
        << c.Source;
  }
}

}  // namespace
}  // namespace tools
