// vornel-config: what the program's table of options gives, as files. The build makes
// XScreenSaver's vornel.xml and the manual page with it, and scripts/run the settings file of
// a first start.
//
//   vornel-config --xml FILE           XScreenSaver's description of the saver and its settings
//   vornel-config --man SOURCE FILE    the manual page from its source, every "@RANGE(--option)@"
//                                      and "@DEFAULT(--option)@" of a number option replaced by
//                                      the table's range ("2 to 200") or default
//   vornel-config --first-start FOLDER the settings file that the program in FOLDER will read,
//                                      with the default settings, when it does not exist yet

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>

#include "platform/fltk/user_folder.h"
#include "settings/options.h"
#include "settings/settings_file.h"

namespace {

constexpr const char* Usage =
    "usage: vornel-config --xml FILE | --man SOURCE FILE | --first-start FOLDER | --help | --version\n"
    "  --xml FILE            writes XScreenSaver's description of the saver and its settings\n"
    "  --man SOURCE FILE     writes the manual page from its source, with the options' ranges\n"
    "  --first-start FOLDER  writes the default settings file that the program in FOLDER will\n"
    "                        read, when there is none yet, and prints its path\n";

int Fail(const std::string& message) {
  std::cerr << "vornel-config: " << message << "\n";
  return 2;
}

// Through a temporary renamed into place, so that a build stopped half-way leaves no truncated
// file for the install to pick up.
int WriteFile(const std::string& path, const std::string& text) {
  const std::string temporary = path + ".tmp";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    if (!out) return Fail("cannot write " + path);
  }
  std::error_code ec;
  std::filesystem::rename(temporary, path, ec);
  if (ec) return Fail("cannot write " + path + ": " + ec.message());
  return 0;
}

// What one "@WHAT(--option)@" stands for, or nothing when it names no number option.
std::optional<std::string> Placeholder(std::string_view what, std::string_view name) {
  const settings::OptionSpec* o = settings::FindOption(name);
  if (o == nullptr || (o->Kind != settings::OptionKind::Count && o->Kind != settings::OptionKind::Number)) {
    return std::nullopt;
  }
  if (what == "RANGE") return std::to_string(o->Low) + " to " + std::to_string(o->High);
  if (what == "DEFAULT") return std::to_string(o->Default);
  return std::nullopt;
}

// Every "@" of the source opens a placeholder, which ends at the next "@" on the same line: the
// page has no other use for the character, so a misspelt one fails the build instead of
// reaching the reader.
int WriteManPage(const std::string& source, const std::string& path) {
  std::ifstream in(source, std::ios::binary);
  if (!in) return Fail("cannot read " + source);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::string page;
  std::size_t at = 0;
  for (std::size_t open; (open = text.find('@', at)) != std::string::npos;) {
    page.append(text, at, open - at);
    const std::size_t end = text.find_first_of("@\n", open + 1);
    const bool closed = end != std::string::npos && text[end] == '@';
    const std::string_view token = std::string_view(text).substr(open + 1, end == std::string::npos ? end : end - open - 1);
    const std::size_t paren = token.find('(');
    std::optional<std::string> value;
    if (closed && paren != std::string_view::npos && token.ends_with(')')) {
      value = Placeholder(token.substr(0, paren), token.substr(paren + 1, token.size() - paren - 2));
    }
    if (!value) {
      const auto line = std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(open), '\n') + 1;
      return Fail(source + ":" + std::to_string(line) + ": \"@" + std::string(token) + (closed ? "@" : "") +
                  "\" is not @RANGE(--option)@ or @DEFAULT(--option)@ of a number option");
    }
    page += *value;
    at = end + 1;
  }
  page.append(text, at);
  return WriteFile(path, page);
}

// The program's own choice of file (beside it when it is there or can be made there, else the
// user's folder), but without creating an empty one on the way: a file that exists, empty or
// not, is the user's and stays as it is.
int FirstStart(const std::string& folder) {
  std::error_code ec;
  const std::string beside = settings::SettingsPath(folder);
  if (std::filesystem::exists(beside, ec)) return 0;
  const settings::Settings defaults = settings::DefaultSettings();
  if (!settings::WriteSettings(beside, defaults)) {
    std::cout << beside << "\n";
    return 0;
  }
  const std::string user = platform::fltk::UserSettingsFolder(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME"));
  if (user.empty()) return Fail("cannot write " + beside + " and there is no user folder");
  const std::string inUser = settings::SettingsPath(user);
  if (std::filesystem::exists(inUser, ec)) return 0;
  std::filesystem::create_directories(user, ec);
  if (const auto error = settings::WriteSettings(inUser, defaults)) return Fail(error->Message);
  std::cout << inUser << "\n";
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--xml") return WriteFile(argv[2], settings::XScreenSaverXml());
  if (argc == 4 && std::string(argv[1]) == "--man") return WriteManPage(argv[2], argv[3]);
  if (argc == 3 && std::string(argv[1]) == "--first-start") return FirstStart(argv[2]);
  if (argc == 2 && std::string(argv[1]) == "--help") {
    std::cout << Usage;
    return 0;
  }
  if (argc == 2 && std::string(argv[1]) == "--version") {
    std::cout << "vornel-config " << settings::VersionText() << "\n";
    return 0;
  }
  return Fail(argc < 2 ? std::string("no command (see --help)")
                       : "cannot use \"" + std::string(argv[1]) + "\" with " + std::to_string(argc - 2) +
                             " argument(s) (see --help)");
}
