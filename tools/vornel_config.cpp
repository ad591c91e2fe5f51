// vornel-config: the files that the program's table of options gives (XScreenSaver's
// vornel.xml, the manual page, default settings files), and Vornel added to a user's
// XScreenSaver. The build and scripts/run call it; --help lists the commands.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>

#include "platform/fltk/user_folder.h"
#include "platform/fltk/user_identity.h"
#include "settings/option_parser.h"
#include "settings/option_table.h"
#include "settings/settings_file.h"
#include "tools/man_page.h"
#include "tools/xscreensaver_file.h"
#include "tools/xscreensaver_xml.h"

namespace {

constexpr const char* Usage =
    "usage: vornel-config --add-to-xscreensaver [--select] | --help | --version\n"
    "       vornel-config --xml FILE | --man SOURCE FILE | --first-start FOLDER | --defaults FILE\n"
    "  --xml FILE            writes XScreenSaver's description of the saver and its settings\n"
    "  --man SOURCE FILE     writes the manual page from its source, with the options' ranges\n"
    "  --first-start FOLDER  writes the default settings file that the program in FOLDER will\n"
    "                        read, when there is none yet, and prints its path\n"
    "  --defaults FILE       writes a settings file with the default settings\n"
    "  --add-to-xscreensaver adds \"vornel --root\" to the hacks of your ~/.xscreensaver (made\n"
    "                        from XScreenSaver's defaults when there is none), keeping every\n"
    "                        other hack and setting and the old file as ~/.xscreensaver.vornel-backup;\n"
    "                        restart the daemon afterwards (xscreensaver-command -restart)\n"
    "  --select              with --add-to-xscreensaver, also makes Vornel the one hack that\n"
    "                        XScreenSaver runs (mode: one, selected: Vornel's entry)\n";

int Fail(const std::string& message, int status = 2) {
  std::cerr << "vornel-config: " << message << "\n";
  return status;
}

// Writes text to temporary and renames it over path, so that no reader ever finds half a file
// (an install after a build stopped half-way, XScreenSaver reading its settings); the
// temporary gets perms first, when given, and is removed when a step fails. The failure's
// message, or nothing.
std::optional<std::string> ReplaceFile(const std::string& path, const std::string& temporary,
                                       const std::string& text,
                                       std::optional<std::filesystem::perms> perms = std::nullopt) {
  std::error_code ec;
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    if (!out) {
      std::filesystem::remove(temporary, ec);
      return "cannot write " + path;
    }
  }
  if (perms) std::filesystem::permissions(temporary, *perms, ec);
  std::filesystem::rename(temporary, path, ec);
  if (ec) {
    const std::string reason = ec.message();
    std::filesystem::remove(temporary, ec);
    return "cannot write " + path + ": " + reason;
  }
  return std::nullopt;
}

int WriteFile(const std::string& path, const std::string& text) {
  if (const auto error = ReplaceFile(path, path + ".tmp", text)) return Fail(*error);
  return 0;
}

// Nothing for a file that cannot be read, also one that opens but fails to read (a folder):
// the stream's buffer reports that by throwing.
std::optional<std::string> ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  try {
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return std::nullopt;
    return text;
  } catch (const std::ios_base::failure&) {
    return std::nullopt;
  }
}

int WriteManPage(const std::string& source, const std::string& path) {
  const auto text = ReadWholeFile(source);
  if (!text) return Fail("cannot read " + source);
  const tools::FilledPage page = tools::FillManPage(*text);
  if (page.Error) return Fail(source + ":" + std::to_string(page.Error->Line) + ": " + page.Error->Message);
  return WriteFile(path, page.Text);
}

// The program's own choice of file (the saver's rule for an unpacked copy: beside it when it is
// there or can be made there, else the user's folder), filled with the defaults only where the
// choice itself made it: a file that existed, empty or not, is the user's and stays as it is.
int WriteFirstStartSettings(const std::string& folder) {
  std::error_code ec;
  const std::string beside = settings::SettingsPath(folder);
  if (std::filesystem::exists(beside, ec)) return 0;
  const std::string user = platform::fltk::UserSettingsFolder(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME"));
  const bool userHadOne = !user.empty() && std::filesystem::exists(settings::SettingsPath(user), ec);
  std::optional<settings::FileError> folderError;
  const std::string path = settings::ChooseSettingsPath(folder, user, settings::CopyKind::Unpacked, &folderError);
  const settings::Settings defaults = settings::DefaultSettings();
  if (path == beside) {
    if (const auto error = settings::WriteSettings(beside, defaults)) {
      return Fail(user.empty() ? "cannot write " + beside + " and there is no user folder" : error->Message);
    }
    std::cout << beside << "\n";
    return 0;
  }
  if (userHadOne) return 0;
  if (folderError) return Fail(folderError->Message);
  if (const auto error = settings::WriteSettings(path, defaults)) return Fail(error->Message);
  std::cout << path << "\n";
  return 0;
}

// XScreenSaver's defaults, where Debian's package puts them; the environment may name another
// file (a test's, or a system that keeps them elsewhere).
std::string XScreenSaverDefaultsPath() {
  const char* given = std::getenv("VORNEL_XSCREENSAVER_DEFAULTS");
  return given != nullptr && given[0] != '\0' ? given : "/etc/X11/app-defaults/XScreenSaver";
}

// The file is replaced through a temporary renamed into place, with the old one's permissions
// (it may hold a lock password's settings); the old text is kept beside it first. With select,
// Vornel also becomes the one hack the daemon runs, so that the next activation shows it and
// not a random one.
int AddToXScreenSaver(bool select) {
  const char* home = std::getenv("HOME");
  if (home == nullptr || home[0] != '/') return Fail("HOME is not an absolute folder: cannot find ~/.xscreensaver", 1);
  const std::string path = std::string(home) + "/.xscreensaver";
  std::error_code ec;
  const bool exists = std::filesystem::exists(path, ec);
  std::string text;
  if (exists) {
    const auto read = ReadWholeFile(path);
    if (!read) return Fail("cannot read " + path, 1);
    text = *read;
  }
  const std::string defaultsPath = XScreenSaverDefaultsPath();
  const std::string defaults = ReadWholeFile(defaultsPath).value_or(std::string());
  const auto edit = tools::AddToPrograms(text, defaults);
  if (!edit) {
    return Fail(path + " lists no hacks and XScreenSaver's defaults (" + defaultsPath +
                ") cannot be read: is xscreensaver installed?", 1);
  }
  std::string newText = edit->Text;
  std::optional<int> selected;
  bool selectChanged = false;
  if (select) {
    // AddToPrograms has put Vornel in the list, or found it there.
    const auto chosen = tools::SelectVornel(newText);
    if (!chosen) return Fail(path + ": cannot find Vornel's entry in the list of hacks", 1);
    selected = tools::VornelIndex(newText);
    selectChanged = chosen->Changed;
    newText = chosen->Text;
  }
  if (!edit->Changed && !selectChanged) {
    std::cout << "vornel-config: " << path << " lists Vornel already" << (select ? ", as the one hack to run" : "")
              << "; nothing changed\n";
    return 0;
  }
  const std::string backup = path + ".vornel-backup";
  if (exists) {
    std::filesystem::copy_file(path, backup, std::filesystem::copy_options::overwrite_existing, ec);
    if (ec) return Fail("cannot keep the old file as " + backup + ": " + ec.message(), 1);
  }
  std::optional<std::filesystem::perms> perms;
  if (exists) {
    const auto status = std::filesystem::status(path, ec);
    if (!ec) perms = status.permissions();
  }
  if (const auto error = ReplaceFile(path, path + ".vornel-new", newText, perms)) return Fail(*error, 1);
  std::cout << "vornel-config: ";
  if (edit->Changed) std::cout << "added \"" << tools::XScreenSaverCommand << "\" to the hacks of " << path;
  else std::cout << path << " lists Vornel already";
  if (selectChanged) std::cout << ", chosen as the one hack to run (mode: one, selected: " << *selected << ")";
  if (exists) std::cout << " (the old file is " << backup << ")";
  else std::cout << " (made from XScreenSaver's defaults)";
  std::cout << ".\nvornel-config: restart the XScreenSaver daemon to use it: xscreensaver-command -restart\n";
  // sudo keeps or resets HOME, so root may well have written its own file while the person
  // meant their own screen saver; it is done all the same (root may have a screen saver too),
  // but said, on standard error so that it is seen beside the output that reads as success.
  if (platform::fltk::RunsAsRoot()) {
    std::cerr << "vornel-config: note: run as root, this wrote " << path
              << " as root's own file; for a user's screen saver, run it as that user (without sudo)\n";
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--xml") return WriteFile(argv[2], tools::XScreenSaverXml());
  if (argc == 4 && std::string(argv[1]) == "--man") return WriteManPage(argv[2], argv[3]);
  if (argc == 3 && std::string(argv[1]) == "--first-start") return WriteFirstStartSettings(argv[2]);
  if (argc == 3 && std::string(argv[1]) == "--defaults") {
    const auto bytes = settings::Encode(settings::DefaultSettings());
    return WriteFile(argv[2], std::string(bytes.begin(), bytes.end()));
  }
  if (argc == 2 && std::string(argv[1]) == "--add-to-xscreensaver") return AddToXScreenSaver(false);
  if (argc == 3 && ((std::string(argv[1]) == "--add-to-xscreensaver" && std::string(argv[2]) == "--select") ||
                    (std::string(argv[1]) == "--select" && std::string(argv[2]) == "--add-to-xscreensaver"))) {
    return AddToXScreenSaver(true);
  }
  if (argc == 2 && std::string(argv[1]) == "--select") return Fail("--select goes with --add-to-xscreensaver (see --help)");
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
