#include "settings/settings_file.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "temp_folder.h"

namespace settings {
namespace {

using test_support::Bytes;
using test_support::ReadBytes;
using test_support::TempFolder;
using test_support::WriteBytes;

namespace fs = std::filesystem;

// A record whose bytes are 01 02 03 ... 16 hex: every field distinct, so a swapped field or a
// swapped byte order shows at once.
constexpr Settings Sequential{0x0201, 0x0403, 0x0605, 0x0807, 0x0A09, 0x0C0B,
                              0x0E0D, 0x100F, 0x1211, 0x1413, 0x1615};

Bytes SequentialBytes() {
  Bytes b;
  for (int i = 1; i <= SettingsFileSize; ++i) b.push_back(static_cast<std::uint8_t>(i));
  return b;
}

// Fields holding values of an earlier load, to show that a load replaces every one of them.
constexpr Settings Stale{0x7777, 0x7777, 0x7777, 0x7777, 0x7777, 0x7777,
                         0x7777, 0x7777, 0x7777, 0x7777, 0x7777};

struct RecordCase {
  const char* Name;
  Settings Record;
  Bytes FileBytes;
};

const RecordCase RecordCases[] = {
    // 50 particles, tail 10, Tail Trail and Collisions, Bounce, 3 and 2 phases, no Line Up.
    {"dialog example", {49, 9, 0, -1, -1, -1, 0, 0, 3, 2, 0},
     {0x31, 0x00, 0x09, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
      0xFF, 0x00, 0x00, 0x00, 0x00, 0x03, 0x00, 0x02, 0x00, 0x00, 0x00}},
    {"sequential", Sequential, SequentialBytes()},
    {"all true", {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1}, Bytes(22, 0xFF)},
    {"range ends", {-32768, 32767, -2, 1, 256, -256, 0, 255, -255, 128, 2},
     {0x00, 0x80, 0xFF, 0x7F, 0xFE, 0xFF, 0x01, 0x00, 0x00, 0x01, 0x00,
      0xFF, 0x00, 0x00, 0xFF, 0x00, 0x01, 0xFF, 0x80, 0x00, 0x02, 0x00}},
};

class SettingsFileTest : public ::testing::Test {
 protected:
  TempFolder folder;
  std::string path = SettingsPath(folder.Path().string());
};

TEST(SettingsPath, JoinsTheFileNameWithoutLookingAtTheFolder) {
  const char sep = static_cast<char>(fs::path::preferred_separator);
  EXPECT_EQ(SettingsPath("top"), std::string("top") + sep + "Vornel.ini");
  // A root folder already ends in a separator: the join still adds one.
  EXPECT_EQ(SettingsPath(std::string(1, sep)), std::string(2, sep) + "Vornel.ini");
}

TEST_F(SettingsFileTest, DoubledSeparatorStillNamesTheFileInThatFolder) {
  const std::string doubled = SettingsPath(folder.Path().string() + static_cast<char>(fs::path::preferred_separator));
  WriteBytes(path, SequentialBytes());
  Settings s;
  ASSERT_FALSE(LoadSettings(doubled, s));
  EXPECT_EQ(s, Sequential);
}

TEST_F(SettingsFileTest, RecordsAndTheirBytes) {
  for (const RecordCase& c : RecordCases) {
    SCOPED_TRACE(c.Name);
    const auto encoded = Encode(c.Record);
    EXPECT_EQ(Bytes(encoded.begin(), encoded.end()), c.FileBytes);
    EXPECT_EQ(Decode(c.FileBytes.data(), c.FileBytes.size()), c.Record);

    // Through the file: what a write leaves, and what a load of those bytes gives.
    fs::remove(path);
    ASSERT_FALSE(WriteSettings(path, c.Record));
    EXPECT_EQ(ReadBytes(path), c.FileBytes);
    WriteBytes(path, c.FileBytes);
    Settings loaded = Stale;
    ASSERT_FALSE(LoadSettings(path, loaded));
    EXPECT_EQ(loaded, c.Record);
  }
}

TEST_F(SettingsFileTest, LongerFileIsReadToByte22AndKeepsItsTailOnAWrite) {
  Bytes file = SequentialBytes();
  const Bytes tail = {0xAA, 0xBB, 0xCC, 0x00, 0xFF, 0x11, 0x22};
  file.insert(file.end(), tail.begin(), tail.end());
  WriteBytes(path, file);

  Settings s;
  ASSERT_FALSE(LoadSettings(path, s));
  EXPECT_EQ(s, Sequential);
  EXPECT_EQ(ReadBytes(path), file) << "a load must not change the file";

  const Settings written{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
  ASSERT_FALSE(WriteSettings(path, written));
  const auto encoded = Encode(written);
  Bytes expected(encoded.begin(), encoded.end());
  expected.insert(expected.end(), tail.begin(), tail.end());
  EXPECT_EQ(ReadBytes(path), expected);
}

TEST_F(SettingsFileTest, ShortFileReadsZeroForEveryFieldNotWhollyInside) {
  const Bytes full = SequentialBytes();
  for (std::size_t length = 0; length < full.size(); ++length) {
    SCOPED_TRACE("file of " + std::to_string(length) + " bytes");
    const Bytes file(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(length));
    WriteBytes(path, file);
    Settings s = Stale;
    ASSERT_FALSE(LoadSettings(path, s));
    const auto got = Encode(s);
    for (std::size_t at = 0; at < full.size(); ++at) {
      // A field survives only when both of its bytes are in the file (at rounded down to even).
      const bool inside = (at | 1) < length;
      EXPECT_EQ(got[at], inside ? full[at] : 0) << "byte " << at;
    }
    EXPECT_EQ(ReadBytes(path), file) << "a load must not extend or cut the file";
  }
}

TEST_F(SettingsFileTest, MissingFileIsCreatedEmptyAndLoadsZeros) {
  ASSERT_FALSE(fs::exists(path));
  Settings s = Stale;
  ASSERT_FALSE(LoadSettings(path, s));
  EXPECT_EQ(s, Settings{});
  ASSERT_TRUE(fs::is_regular_file(path));
  EXPECT_EQ(fs::file_size(path), 0u);
}

TEST_F(SettingsFileTest, WriteCreatesAMissingFileAndFillsAShortOne) {
  ASSERT_FALSE(WriteSettings(path, Sequential));
  EXPECT_EQ(ReadBytes(path), SequentialBytes());

  WriteBytes(path, {0x55, 0x55, 0x55});
  ASSERT_FALSE(WriteSettings(path, Sequential));
  EXPECT_EQ(ReadBytes(path), SequentialBytes());
}

TEST_F(SettingsFileTest, ReadOnlyFileIsLoaded) {
  WriteBytes(path, SequentialBytes());
  fs::permissions(path, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  std::string readOnly = path;
  Bytes content = SequentialBytes();
  if (test_support::CanOpenForWriting(path)) {
    // Permission bits do not stop root. A file that the kernel itself refuses to open for
    // writing, whoever asks, shows the same case; it is only ever opened, never written.
    readOnly.clear();
    for (const char* candidate : {"/sys/devices/system/cpu/online", "/sys/kernel/vmcoreinfo"}) {
      const auto bytes = ReadBytes(candidate);
      if (bytes && !bytes->empty() && !test_support::CanOpenForWriting(candidate)) {
        readOnly = candidate;
        content = *bytes;
        break;
      }
    }
    if (readOnly.empty()) GTEST_SKIP() << "permission bits do not stop writes here (running as root?)";
  }

  Settings s = Stale;
  ASSERT_FALSE(LoadSettings(readOnly, s)) << readOnly;
  EXPECT_EQ(s, Decode(content.data(), content.size())) << readOnly;
}

TEST_F(SettingsFileTest, WriteToAReadOnlyFileIsReportedAndChangesNothing) {
  WriteBytes(path, SequentialBytes());
  fs::permissions(path, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  if (test_support::CanOpenForWriting(path))
    GTEST_SKIP() << "permission bits do not stop writes here (running as root?)";
  const auto error = WriteSettings(path, Settings{});
  ASSERT_TRUE(error);
  EXPECT_EQ(error->Message, path + ": " + std::strerror(EACCES));
  EXPECT_EQ(ReadBytes(path), SequentialBytes());
}

TEST_F(SettingsFileTest, FolderThatCannotBeWrittenIsReportedForAMissingFile) {
  const fs::path locked = folder.Path() / "locked";
  fs::create_directory(locked);
  fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
  if (test_support::CanCreateIn(locked))
    GTEST_SKIP() << "permission bits do not stop writes here (running as root?)";
  const std::string inLocked = SettingsPath(locked.string());

  Settings s = Stale;
  const auto loadError = LoadSettings(inLocked, s);
  ASSERT_TRUE(loadError);
  EXPECT_EQ(loadError->Message, inLocked + ": " + std::strerror(EACCES));
  EXPECT_EQ(s, Stale) << "a failed load changes nothing";

  const auto writeError = WriteSettings(inLocked, Sequential);
  ASSERT_TRUE(writeError);
  EXPECT_EQ(writeError->Message, inLocked + ": " + std::strerror(EACCES));
  EXPECT_FALSE(fs::exists(inLocked));
}

// Paths that no process can open, whatever its rights: reported with the system's text.
TEST_F(SettingsFileTest, ImpossiblePathsAreReported) {
  WriteBytes(folder.File("plain"), {0x01});
  fs::create_directory(folder.Path() / "Vornel.ini");
  // The Windows C run time has no ENOTDIR or EISDIR for an open: it reports these two cases as
  // a missing file and as a refused access.
#ifdef _WIN32
  constexpr int NotAFolder = ENOENT, IsAFolder = EACCES;
#else
  constexpr int NotAFolder = ENOTDIR, IsAFolder = EISDIR;
#endif
  struct Case {
    const char* Name;
    std::string Path;
    int Error;
  } const cases[] = {
      {"parent is a regular file", SettingsPath(folder.File("plain")), NotAFolder},
      {"folder in place of the file", path, IsAFolder},
      {"missing parent folder", SettingsPath(folder.File("absent")), ENOENT},
      {"empty path", "", ENOENT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Settings s = Stale;
    const auto loadError = LoadSettings(c.Path, s);
    ASSERT_TRUE(loadError);
    EXPECT_EQ(loadError->Message, c.Path + ": " + std::strerror(c.Error));
    EXPECT_EQ(s, Stale);

    const auto writeError = WriteSettings(c.Path, Sequential);
    ASSERT_TRUE(writeError);
    EXPECT_EQ(writeError->Message, c.Path + ": " + std::strerror(c.Error));
  }
  EXPECT_EQ(ReadBytes(folder.File("plain")), Bytes{0x01});
  EXPECT_FALSE(fs::exists(folder.File("absent")));
}

// The record is buffered, so a full disk shows only when it is flushed: that failure must be
// reported and not taken for a saved file.
TEST(SettingsFileWrite, FailureAtTheFlushIsReported) {
  const std::string full = "/dev/full";
  if (!fs::exists(full)) GTEST_SKIP() << "no " << full << " on this system";
  const auto error = WriteSettings(full, Sequential);
  ASSERT_TRUE(error);
  EXPECT_EQ(error->Message, full + ": " + std::strerror(ENOSPC));
}

}  // namespace
}  // namespace settings

namespace {

// Which file a copy that was not installed uses: beside the executable when that works, else
// per user.
TEST(ChooseSettingsPath, BesideTheExecutableWinsWhereItCanBe) {
  namespace fs = std::filesystem;
  settings::test_support::TempFolder folder;
  const fs::path root = folder.Path();
  fs::create_directories(root / "bin");
  { std::ofstream(root / "notafolder") << "x"; }
  const std::string user = (root / "config" / "vornel").string();

  // Nothing there yet, folder writable: the file is made beside the executable.
  EXPECT_EQ(settings::ChooseSettingsPath((root / "bin").string(), user), settings::SettingsPath((root / "bin").string()));
  EXPECT_TRUE(fs::exists(root / "bin" / "Vornel.ini"));
  EXPECT_FALSE(fs::exists(user));

  // A folder that cannot hold a file (works as root too: its "folder" is a regular file):
  // the per-user file, with its folder created.
  const std::string blocked = (root / "notafolder").string();
  EXPECT_EQ(settings::ChooseSettingsPath(blocked, user), settings::SettingsPath(user));
  EXPECT_TRUE(fs::is_directory(user));

  // No per-user folder known: always beside the executable, and the load reports the failure.
  EXPECT_EQ(settings::ChooseSettingsPath(blocked, ""), settings::SettingsPath(blocked));

  // Once a file stands beside the executable again, it wins over the per-user one.
  fs::create_directories(root / "ro");
  { std::ofstream(root / "ro" / "Vornel.ini") << ""; }
  EXPECT_EQ(settings::ChooseSettingsPath((root / "ro").string(), user), settings::SettingsPath((root / "ro").string()));
}

// An installed copy's folder is the machine's: whoever runs it, and however writable that folder
// is to them (root), nothing is made there; a file an administrator put there is still used.
TEST(ChooseSettingsPath, AnInstalledCopyNeverMakesAFileBesideItself) {
  namespace fs = std::filesystem;
  using settings::CopyKind;
  settings::test_support::TempFolder folder;
  const fs::path root = folder.Path();
  const fs::path program = root / "libexec" / "xscreensaver";
  fs::create_directories(program);
  const std::string user = (root / "home" / ".config" / "vornel").string();

  // The folder is writable here, as it is to root: still the user's file, folder and all.
  EXPECT_EQ(settings::ChooseSettingsPath(program.string(), user, CopyKind::Installed), settings::SettingsPath(user));
  EXPECT_FALSE(fs::exists(program / "Vornel.ini"));
  EXPECT_TRUE(fs::is_directory(user));

  // No per-user folder: nowhere to keep settings, rather than beside the program.
  EXPECT_EQ(settings::ChooseSettingsPath(program.string(), "", CopyKind::Installed), "");
  EXPECT_FALSE(fs::exists(program / "Vornel.ini"));

  // The administrator's file wins, with or without a per-user folder.
  { std::ofstream(program / "Vornel.ini") << ""; }
  EXPECT_EQ(settings::ChooseSettingsPath(program.string(), user, CopyKind::Installed),
            settings::SettingsPath(program.string()));
  EXPECT_EQ(settings::ChooseSettingsPath(program.string(), "", CopyKind::Installed),
            settings::SettingsPath(program.string()));
}

// The system-wide file is read only while neither the file beside the program nor the user's
// exists, and the first folder that holds one wins; looking makes nothing.
TEST(SystemSettingsPath, CountsOnlyWithoutTheUsersOrTheAdministratorsFile) {
  namespace fs = std::filesystem;
  settings::test_support::TempFolder folder;
  const std::string root = folder.Path().string();
  const std::string app = root + "/app", user = root + "/home/.config/vornel";
  const std::string first = root + "/xdg1/vornel", second = root + "/xdg2/vornel";
  for (const std::string& f : {app, first, second}) fs::create_directories(f);
  const std::vector<std::string> folders = {first, second};

  EXPECT_EQ(settings::SystemSettingsPath(app, user, folders), "") << "no system file yet";
  fs::create_directories(first + "/Vornel.ini");
  EXPECT_EQ(settings::SystemSettingsPath(app, user, folders), "") << "a folder by the file's name is no file";
  { std::ofstream(second + "/Vornel.ini") << "x"; }
  EXPECT_EQ(settings::SystemSettingsPath(app, user, folders), settings::SettingsPath(second));
  fs::remove(first + "/Vornel.ini");
  { std::ofstream(first + "/Vornel.ini") << "x"; }
  EXPECT_EQ(settings::SystemSettingsPath(app, user, folders), settings::SettingsPath(first));
  EXPECT_EQ(settings::SystemSettingsPath(app, "", folders), settings::SettingsPath(first)) << "no user folder";
  EXPECT_FALSE(fs::exists(root + "/home")) << "looking made the user's folder";
  fs::create_directories(user);
  EXPECT_EQ(settings::SystemSettingsPath(app, user, folders), settings::SettingsPath(first)) << "an empty user folder";
  { std::ofstream(user + "/Vornel.ini") << ""; }
  EXPECT_EQ(settings::SystemSettingsPath(app, user, folders), "") << "the user's file, even empty, wins";
  fs::remove(user + "/Vornel.ini");
  { std::ofstream(app + "/Vornel.ini") << ""; }
  EXPECT_EQ(settings::SystemSettingsPath(app, user, folders), "") << "the administrator's file beside the program wins";
}

// The rule's parts put together: what is read, what Save writes, and which folders the choice
// makes. Each case starts from fresh folders; "system" holds the system-wide file, "blocked" is
// a regular file where the user's folder's parent should be.
TEST(ChooseSettingsPlace, ReadAndSavePathsForEachKindOfStart) {
  namespace fs = std::filesystem;
  using settings::CopyKind;
  struct Case {
    const char* Name;
    bool Given;
    CopyKind Copy;
    bool SystemFile;
    const char* User;  // below the root; "" for none
    const char* Read;  // "given", "system", "beside", "user" or ""
    const char* Save;
    bool FolderError;
    bool UserFolderMade;
  };
  const Case cases[] = {
      {"a named file wins over everything", true, CopyKind::Installed, true, "home/vornel", "given", "given", false, false},
      {"installed, system file: read it, save the user's", false, CopyKind::Installed, true, "home/vornel", "system", "user",
       false, false},
      {"installed, system file, no user folder: nowhere to save", false, CopyKind::Installed, true, "", "system", "", false,
       false},
      {"installed, no system file: the user's, folder made", false, CopyKind::Installed, false, "home/vornel", "user",
       "user", false, true},
      {"installed, the user's folder cannot be made", false, CopyKind::Installed, false, "blocked/vornel", "user", "user",
       true, false},
      {"unpacked: the system file does not count", false, CopyKind::Unpacked, true, "home/vornel", "beside", "beside",
       false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    settings::test_support::TempFolder folder;
    const std::string root = folder.Path().string();
    const std::string app = root + "/app", system = root + "/xdg/vornel", given = root + "/named.ini";
    fs::create_directories(app);
    fs::create_directories(system);
    { std::ofstream(root + "/blocked") << "x"; }
    if (c.SystemFile) std::ofstream(system + "/Vornel.ini") << "x";
    const std::string user = c.User[0] == '\0' ? std::string() : root + "/" + c.User;
    const auto expected = [&](const std::string& which) {
      if (which == "given") return given;
      if (which == "system") return settings::SettingsPath(system);
      if (which == "beside") return settings::SettingsPath(app);
      if (which == "user") return settings::SettingsPath(user);
      return std::string();
    };
    const settings::SettingsPlace place =
        settings::ChooseSettingsPlace(c.Given ? given : std::string(), app, user, {system}, c.Copy);
    EXPECT_EQ(place.ReadPath, expected(c.Read));
    EXPECT_EQ(place.SavePath, expected(c.Save));
    EXPECT_EQ(place.FolderError.has_value(), c.FolderError);
    if (place.FolderError) {
      EXPECT_THAT(place.FolderError->Message, ::testing::HasSubstr(settings::SettingsPath(user)));
    }
    if (!user.empty()) {
      EXPECT_EQ(fs::is_directory(user), c.UserFolderMade);
    }
    EXPECT_FALSE(fs::exists(given)) << "choosing made the named file";
  }
}

}  // namespace

namespace {

// A per-user folder that cannot be made is told by the folder that failed and the system's
// reason, not by the "No such file or directory" of the file inside it. The cases work as root
// too: what blocks the folder is a regular file in its way (the first folder of the path that
// is not one), not a permission.
TEST(MakeFolders, AFolderThatCannotBeMadeIsNamedWithTheSystemsReason) {
  namespace fs = std::filesystem;
  settings::test_support::TempFolder folder;
  const fs::path root = folder.Path();
  { std::ofstream(root / "home") << "x"; }
  fs::create_directories(root / "there" / "already");
  const std::string home = (root / "home").string();
  struct Case {
    std::string Folder;
    std::string Message;  // empty: made, and there afterwards
  } const cases[] = {
      {home + "/.config/vornel", "cannot make the folder " + home + ": " + std::strerror(EEXIST)},
      {home, "cannot make the folder " + home + ": " + std::strerror(EEXIST)},
      {(root / "there" / "already").string(), ""},
      {(root / "new" / "a" / "b").string(), ""},
  };
  for (const Case& c : cases) {
    const auto error = settings::MakeFolders(c.Folder);
    if (c.Message.empty()) {
      EXPECT_FALSE(error) << c.Folder << ": " << error->Message;
      EXPECT_TRUE(fs::is_directory(c.Folder)) << c.Folder;
    } else {
      ASSERT_TRUE(error) << c.Folder;
      EXPECT_EQ(error->Message, c.Message);
    }
  }

  // The settings file's path is chosen all the same, and the reason goes with it; the dialog's
  // Save into the same place says the same.
  std::optional<settings::FileError> why;
  const std::string path = settings::ChooseSettingsPath(home + "/nowhere", home + "/.config/vornel",
                                                        settings::CopyKind::Installed, &why);
  EXPECT_EQ(path, settings::SettingsPath(home + "/.config/vornel"));
  ASSERT_TRUE(why);
  EXPECT_EQ(why->Message, path + ": cannot make the folder " + home + ": " + std::strerror(EEXIST));
  const auto saved = settings::MakeFolderOf(path);
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->Message, why->Message);
  EXPECT_FALSE(settings::MakeFolderOf((root / "new" / "c" / "Vornel.ini").string()));
  EXPECT_TRUE(fs::is_directory(root / "new" / "c"));
}

}  // namespace
