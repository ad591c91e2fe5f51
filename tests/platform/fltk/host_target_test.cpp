// Which window run mode draws into: the host's from the environment, the command line's, the
// root, or a window of its own.

#include "platform/fltk/host_target.h"

#include <optional>
#include <vector>

#include <gtest/gtest.h>

namespace platform::fltk {
namespace {

// An id counts only if the whole text is a number, so a stray letter, blank or sign rejects it
// instead of being skipped. Both notations give the same id: 0x1a00007 is 27262983.
TEST(HostTargetTest, WindowIdsAreHexadecimalOrDecimalAndNothingElse) {
  struct Case {
    const char* Text;
    // Empty stands for every refusal. A parsed id is never 0, so callers need no second check for
    // None.
    std::optional<std::uint32_t> Expected;
  } cases[] = {
      {"0x1a00007", 0x1a00007u},
      {"0X1A00007", 0x1a00007u},
      {"0xdeadBEEF", 0xdeadbeefu},
      {"27262983", 27262983u},
      {"0x00000001", 1u},
      {"4294967295", 4294967295u},  // the largest 32-bit id
      {"0xffffffff", 0xffffffffu},
      {"4294967296", std::nullopt},  // beyond 32 bits, not wrapped round
      {"0x100000000", std::nullopt},
      {"0", std::nullopt},  // None: no window
      {"0x0", std::nullopt},
      {"", std::nullopt},
      {"0x", std::nullopt},
      {"x12", std::nullopt},
      {"12ab", std::nullopt},  // hex digits need the prefix
      {"0x12g", std::nullopt},
      {" 12", std::nullopt},
      {"12 ", std::nullopt},
      {"-12", std::nullopt},
      {"+12", std::nullopt},
      {nullptr, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ParseWindowId(c.Text), c.Expected) << (c.Text ? c.Text : "(null)");
  }
}

// A source without a usable id is passed over rather than ending the search: "junk" in the
// environment still lets -window-id 5 win, and "zz" lets a later -window-id 9 win. Rank decides,
// not position, so --root ahead of -window-id 77 still gives window 77.
TEST(HostTargetTest, TheEnvironmentWinsThenTheWindowIdOptionThenRoot) {
  using Kind = HostTarget::Kind;
  struct Case {
    const char* Environment;
    // The program's name comes first, as in main. Unlike main's argv, no null pointer follows the
    // last argument, so the count alone marks the end, which matters when -window-id comes last.
    std::vector<const char*> Argv;
    Kind ExpectedKind;
    // 0 for the root and for an own window, where no id applies.
    std::uint32_t ExpectedId;
  } cases[] = {
      {nullptr, {"vornel"}, Kind::OwnWindow, 0},
      {nullptr, {"vornel", "/s"}, Kind::OwnWindow, 0},
      {nullptr, {"vornel", "-root"}, Kind::Root, 0},
      {nullptr, {"vornel", "--root"}, Kind::Root, 0},
      {nullptr, {"vornel", "-s", "--root"}, Kind::Root, 0},  // anywhere among the arguments
      {nullptr, {"vornel", "---root"}, Kind::OwnWindow, 0},
      {nullptr, {"vornel", "-rooted"}, Kind::OwnWindow, 0},
      {nullptr, {"vornel", "root"}, Kind::OwnWindow, 0},
      {nullptr, {"vornel", "-window-id", "0x40000a"}, Kind::Window, 0x40000a},
      {nullptr, {"vornel", "--window-id", "123"}, Kind::Window, 123},
      {nullptr, {"vornel", "--root", "-window-id", "77"}, Kind::Window, 77},
      {nullptr, {"vornel", "-window-id"}, Kind::OwnWindow, 0},  // no value follows
      {nullptr, {"vornel", "-window-id", "-root"}, Kind::Root, 0},
      {nullptr, {"vornel", "-window-id", "zz", "-window-id", "9"}, Kind::Window, 9},
      {nullptr, {"vornel", "-window-id", "zz"}, Kind::OwnWindow, 0},
      {"0x600008", {"vornel", "--root"}, Kind::Window, 0x600008},
      {"0x600008", {"vornel", "-window-id", "5"}, Kind::Window, 0x600008},
      {"6291464", {"vornel"}, Kind::Window, 6291464},
      {"", {"vornel", "--root"}, Kind::Root, 0},  // set but empty: passed over
      {"junk", {"vornel", "-window-id", "5"}, Kind::Window, 5},
      {"0", {"vornel"}, Kind::OwnWindow, 0},
  };
  for (const Case& c : cases) {
    const HostTarget t =
        ChooseHostTarget(c.Environment, static_cast<int>(c.Argv.size()), c.Argv.data());
    // A std::string cannot be built from null, and "(unset)" also tells that row from the set but
    // empty one.
    std::string line = c.Environment ? c.Environment : "(unset)";
    for (const char* a : c.Argv) line += std::string(" ") + a;
    EXPECT_EQ(t.What, c.ExpectedKind) << line;
    // Checked for every kind, so an id left over from a rejected source would show up.
    EXPECT_EQ(t.Id, c.ExpectedId) << line;
  }
}

}  // namespace
}  // namespace platform::fltk
