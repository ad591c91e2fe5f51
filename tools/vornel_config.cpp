// vornel-config: what the program's table of options gives, as files. The build makes
// XScreenSaver's vornel.xml with it, and scripts/run the settings file of a first start.
//
//   vornel-config --xml FILE           XScreenSaver's description of the saver and its settings
//   vornel-config --first-start FOLDER the settings file that the program in FOLDER will read,
//                                      with the default settings, when it does not exist yet

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include "platform/fltk/user_folder.h"
#include "settings/options.h"
#include "settings/settings_file.h"

namespace {

constexpr const char* Usage = "usage: vornel-config --xml FILE | --first-start FOLDER\n";

int Fail(const std::string& message) {
  std::cerr << "vornel-config: " << message << "\n";
  return 2;
}

// Through a temporary renamed into place, so that a build stopped half-way leaves no truncated
// description for the install to pick up.
int WriteXml(const std::string& path) {
  const std::string temporary = path + ".tmp";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << settings::XScreenSaverXml();
    out.close();
    if (!out) return Fail("cannot write " + path);
  }
  std::error_code ec;
  std::filesystem::rename(temporary, path, ec);
  if (ec) return Fail("cannot write " + path + ": " + ec.message());
  return 0;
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
  if (argc == 3 && std::string(argv[1]) == "--xml") return WriteXml(argv[2]);
  if (argc == 3 && std::string(argv[1]) == "--first-start") return FirstStart(argv[2]);
  std::cerr << Usage;
  return 2;
}
