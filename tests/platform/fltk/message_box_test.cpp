// The message box's text reaches the screen literally: FLTK labels read '@' as a symbol.

#include "platform/fltk/message_box.h"

#include <gtest/gtest.h>

namespace platform::fltk {
namespace {

TEST(MessageBoxTest, AtSignsAreDoubledAndEverythingElseIsKept) {
  struct Case {
    const char* Text;
    const char* Label;
  } cases[] = {
      {"", ""},
      {" 42", " 42"},
      {"@", "@@"},
      {"@->", "@@->"},
      {"a@b@@c", "a@@b@@@@c"},
      {"50% & more\ttabs\nlines", "50% & more\ttabs\nlines"},
  };
  for (const Case& c : cases) EXPECT_EQ(LiteralLabel(c.Text), c.Label) << c.Text;
}

}  // namespace
}  // namespace platform::fltk
