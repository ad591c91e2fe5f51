#include "tools/xscreensaver_xml.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "settings/option_parser.h"
#include "settings/option_table.h"

namespace tools {
namespace {

using ::testing::HasSubstr;

// XScreenSaver leaves a control at its default off the command line, so each control's
// default must be the table's default, and the option it writes must be one the parser takes.
TEST(XScreenSaverXml, EveryControlCarriesTheTablesOptionAndDefault) {
  const std::string xml = XScreenSaverXml();
  EXPECT_THAT(xml, HasSubstr("<screensaver name=\"vornel\" _label=\"Vornel\">"));
  EXPECT_THAT(xml, HasSubstr("<command arg=\"--root\"/>"));
  EXPECT_THAT(xml, HasSubstr("arg=\"--particles %\""));
  EXPECT_THAT(xml, HasSubstr("default=\"" + std::to_string(settings::DefaultSettings().ParticleMax + 1) + "\""));
  EXPECT_THAT(xml, HasSubstr("arg-unset=\"--no-trails\""));
  EXPECT_THAT(xml, HasSubstr("arg-set=\"--fps\""));
  // One menu of edge modes; its default has no argument.
  EXPECT_EQ(xml.find("<select"), xml.rfind("<select"));
  EXPECT_THAT(xml, HasSubstr("<option id=\"bounce\" _label=\"Bounce off the edges\"/>"));
  EXPECT_THAT(xml, HasSubstr("<option id=\"wrap\" _label=\"Wrap round the edges\" arg-set=\"--wrap\"/>"));
  // Every argument in the description is one the parser takes, alone or with a number.
  std::size_t at = 0;
  int arguments = 0;
  while ((at = xml.find(" arg", at)) != std::string::npos) {
    const std::size_t open = xml.find('"', at);
    const std::size_t close = xml.find('"', open + 1);
    std::string value = xml.substr(open + 1, close - open - 1);
    at = close;
    // A number control's argument with its lowest value: the command line refuses less.
    if (value.ends_with(" %")) {
      const std::size_t low = xml.find("low=\"", at) + 5;
      value.replace(value.size() - 1, 1, xml.substr(low, xml.find('"', low) - low));
    }
    std::vector<std::string> args;
    for (std::size_t s = 0, e; s <= value.size(); s = e + 1) {
      e = value.find(' ', s);
      if (e == std::string::npos) e = value.size();
      args.push_back(value.substr(s, e - s));
    }
    EXPECT_FALSE(settings::ParseCommandLine(args).Error) << value;
    ++arguments;
  }
  EXPECT_GE(arguments, 13);
}

}  // namespace
}  // namespace tools
