// The per-user settings folder, and the settings that a copy in a folder its user cannot write
// reads and writes: the per-user file serves for both; a file beside the executable still wins.

#include "platform/fltk/user_folder.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <grp.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "settings/settings_file.h"

namespace platform::fltk {
namespace {

namespace fs = std::filesystem;

TEST(UserFolderTest, XdgConfigHomeWhenAbsoluteElseHomesConfigElseNothing) {
  struct Case {
    const char* XdgConfigHome;
    const char* Home;
    const char* Expected;
  } cases[] = {
      {"/xdg", "/home/ann", "/xdg/vornel"},
      {"/xdg/", "/home/ann", "/xdg/vornel"},
      {nullptr, "/home/ann", "/home/ann/.config/vornel"},
      {"", "/home/ann", "/home/ann/.config/vornel"},           // set but empty: unset
      {"xdg", "/home/ann", "/home/ann/.config/vornel"},        // relative: invalid, ignored
      {"./xdg", "/home/ann/", "/home/ann/.config/vornel"},
      {"/", "/home/ann", "/vornel"},
      {nullptr, "/", "/.config/vornel"},
      {"/xdg", nullptr, "/xdg/vornel"},
      {nullptr, nullptr, ""},
      {nullptr, "", ""},
      {"rel", "home/ann", ""},  // a relative home would depend on the current folder
  };
  for (const Case& c : cases) {
    EXPECT_EQ(UserSettingsFolder(c.XdgConfigHome, c.Home), c.Expected)
        << (c.XdgConfigHome ? c.XdgConfigHome : "(unset)") << " " << (c.Home ? c.Home : "(unset)");
  }
}

TEST(UserFolderTest, SystemFoldersAreTheAbsoluteEntriesOfXdgConfigDirsElseEtcXdg) {
  using Folders = std::vector<std::string>;
  struct Case {
    const char* XdgConfigDirs;
    Folders Expected;
  } cases[] = {
      {nullptr, {"/etc/xdg/vornel"}},
      {"", {"/etc/xdg/vornel"}},
      {"/a:/b/", {"/a/vornel", "/b/vornel"}},
      {"rel:/b::", {"/b/vornel"}},       // relative and empty entries are ignored
      {"rel:", {"/etc/xdg/vornel"}},      // nothing left: the default
      {"/only", {"/only/vornel"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SystemSettingsFolders(c.XdgConfigDirs), c.Expected) << (c.XdgConfigDirs ? c.XdgConfigDirs : "(unset)");
  }
}

constexpr uid_t NobodyId = 65534;

// A layout like an installed copy's: an executable's folder that its users cannot write, and a
// home.
// Root writes through permission bits, so as root the checks run in a child process that has
// become an unprivileged user; the folders are made so that this user can use the home.
class InstalledCopyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/vornel-installed.XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
    ASSERT_EQ(chmod(root_.c_str(), 0755), 0);
    fs::create_directories(App());
    fs::create_directories(Home());
    if (geteuid() == 0) {
      ASSERT_EQ(chown(Home().c_str(), NobodyId, NobodyId), 0);
    }
  }

  void TearDown() override {
    std::error_code ec;
    fs::permissions(App(), fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(root_, ec);
  }

  void MakeAppReadOnly() { ASSERT_EQ(chmod(App().c_str(), 0555), 0); }

  std::string App() const { return root_ + "/usr/libexec/xscreensaver"; }
  std::string Home() const { return root_ + "/home"; }

  // Runs the check as a user that cannot write App(); its text is empty on success.
  std::string AsUser(const std::function<std::string()>& check) {
    int out[2];
    if (pipe(out) != 0) return "no pipe";
    const pid_t child = fork();
    if (child < 0) return "no fork";
    if (child == 0) {
      close(out[0]);
      std::string result;
      if (geteuid() == 0 &&
          (setgroups(0, nullptr) != 0 || setgid(NobodyId) != 0 || setuid(NobodyId) != 0)) {
        result = "cannot leave root";
      } else if (access(App().c_str(), W_OK) == 0) {
        result = "the executable's folder is still writable";
      } else {
        result = check();
      }
      if (!result.empty() && write(out[1], result.data(), result.size()) < 0) _exit(3);
      _exit(0);
    }
    close(out[1]);
    std::string result;
    char buffer[256];
    for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) result.append(buffer, n);
    close(out[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) result += " (the check did not finish)";
    return result;
  }

  std::string root_;
};

// What every start does: choose the file, then load it.
std::string Choose(const std::string& app, const char* xdgConfigHome, const std::string& home) {
  return settings::ChooseSettingsPath(app, UserSettingsFolder(xdgConfigHome, home.c_str()));
}

constexpr settings::Settings Edited{49, 9, 0, -1, -1, -1, 0, 0, 3, 2, 0};

TEST_F(InstalledCopyTest, AReadOnlyFolderReadsAndWritesThePerUserFile) {
  MakeAppReadOnly();
  const std::string app = App(), home = Home();
  struct Variant {
    const char* XdgConfigHome;
    std::string Expected;
  } variants[] = {
      {nullptr, home + "/.config/vornel/Vornel.ini"},
      {"", home + "/.config/vornel/Vornel.ini"},
  };
  for (const Variant& v : variants) {
    EXPECT_EQ(AsUser([&]() -> std::string {
                const std::string path = Choose(app, v.XdgConfigHome, home);
                if (path != v.Expected) return "chose " + path;
                // The first start: an empty file, all settings 0, and no error.
                settings::Settings s{1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
                if (auto e = settings::LoadSettings(path, s)) return "first load: " + e->Message;
                if (!(s == settings::Settings{})) return "the first load is not all 0";
                // The dialog saves there, and the next start, choosing again, reads it back.
                if (auto e = settings::WriteSettings(path, Edited)) return "save: " + e->Message;
                const std::string again = Choose(app, v.XdgConfigHome, home);
                if (again != path) return "the next start chose " + again;
                settings::Settings back;
                if (auto e = settings::LoadSettings(again, back)) return "reload: " + e->Message;
                if (!(back == Edited)) return "the saved settings did not come back";
                if (fs::exists(app + "/Vornel.ini")) return "a file appeared beside the executable";
                return "";
              }),
              "");
    fs::remove_all(home + "/.config");
  }

  // XDG_CONFIG_HOME, when absolute, takes the place of ~/.config.
  const std::string xdg = home + "/xdg";
  EXPECT_EQ(AsUser([&]() -> std::string {
              const std::string path = Choose(app, xdg.c_str(), home);
              if (path != xdg + "/vornel/Vornel.ini") return "chose " + path;
              if (auto e = settings::WriteSettings(path, Edited)) return "save: " + e->Message;
              settings::Settings back;
              if (auto e = settings::LoadSettings(Choose(app, xdg.c_str(), home), back)) {
                return "reload: " + e->Message;
              }
              return back == Edited ? "" : "the saved settings did not come back";
            }),
            "");
}

TEST_F(InstalledCopyTest, AFileBesideTheExecutableWinsOverThePerUserOne) {
  // The administrator's file, and a per-user file from before it was put there.
  const settings::Settings administrators{99, 4, -1, 0, 0, -1, 0, 0, 0, 1, 1};
  ASSERT_EQ(settings::WriteSettings(App() + "/Vornel.ini", administrators), std::nullopt);
  ASSERT_EQ(chmod((App() + "/Vornel.ini").c_str(), 0644), 0);
  MakeAppReadOnly();
  const std::string app = App(), home = Home();
  EXPECT_EQ(AsUser([&]() -> std::string {
              const std::string user = home + "/.config/vornel/Vornel.ini";
              fs::create_directories(home + "/.config/vornel");
              if (auto e = settings::WriteSettings(user, Edited)) return "user file: " + e->Message;
              const std::string path = Choose(app, nullptr, home);
              if (path != app + "/Vornel.ini") return "chose " + path;
              settings::Settings s;
              // Readable but not writable: still loaded.
              if (auto e = settings::LoadSettings(path, s)) return "load: " + e->Message;
              return s == administrators ? "" : "did not read the file beside the executable";
            }),
            "");
}

// With neither a writable folder nor a per-user folder, the load reports why, as before.
TEST_F(InstalledCopyTest, WithoutAHomeTheLoadFailsWithTheSystemsMessage) {
  MakeAppReadOnly();
  const std::string app = App();
  EXPECT_EQ(AsUser([&]() -> std::string {
              const std::string folder = UserSettingsFolder(nullptr, nullptr);
              if (!folder.empty()) return "a folder without a home: " + folder;
              settings::Settings s;
              const auto e = settings::LoadSettings(settings::ChooseSettingsPath(app, folder), s);
              if (!e) return "the load did not fail";
              return e->Message.empty() ? "no message" : "";
            }),
            "");
}

}  // namespace
}  // namespace platform::fltk
