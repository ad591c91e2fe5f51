// The settings folder becomes unwritable while the dialog is open: Save reports why, the dialog
// stays open, and the file keeps the bytes it had. POSIX permissions; as root, which they do not
// stop, the test acts as the unprivileged user "nobody" while it runs.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "app_fixture.h"
#include "settings/dialog.h"

namespace {

using apptest::RunMain;
using apptest::TempFolder;
using platform::HeadlessServices;

constexpr uid_t Nobody = 65534;

// For root: hands the folder to "nobody" and takes that user's identity until destroyed (the
// saved user ID keeps the way back). For anyone else it does nothing.
class ActAsNobody {
 public:
  explicit ActAsNobody(const std::filesystem::path& folder) {
    if (geteuid() != 0) return;
    ok_ = chown(folder.c_str(), Nobody, Nobody) == 0 && setegid(Nobody) == 0 && seteuid(Nobody) == 0;
    dropped_ = geteuid() == Nobody;
  }
  ~ActAsNobody() {
    if (!dropped_) return;
    // Back to root first: only root may set the group back.
    if (seteuid(0) != 0 || setegid(0) != 0) std::abort();
  }
  ActAsNobody(const ActAsNobody&) = delete;
  ActAsNobody& operator=(const ActAsNobody&) = delete;
  bool Ok() const { return ok_; }

 private:
  bool ok_ = true;
  bool dropped_ = false;
};

std::vector<unsigned char> Bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<unsigned char>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

enum class FileThen { Writable, ReadOnly, Deleted };

struct Case {
  const char* name;
  FileThen file;
  bool saves;
};

class UnwritableFolder : public ::testing::TestWithParam<Case> {};

TEST_P(UnwritableFolder, SaveReportsTheFailureAndLeavesTheFileAlone) {
  const Case& c = GetParam();
  TempFolder dir;
  ActAsNobody identity(dir.Path());
  if (!identity.Ok()) GTEST_SKIP() << "cannot take the identity of user " << Nobody;

  settings::Settings before;
  before.ParticleMax = 7;
  before.TailMax = 2;
  before.Bounce = -1;
  apptest::WriteSettings(dir.SettingsFile(), before);
  const auto bytesBefore = Bytes(dir.SettingsFile());

  HeadlessServices::Options o;
  o.AppPath = dir.Path();
  o.Command = "/c";
  std::optional<std::string> firstSave, secondSave;
  bool creatable = false;
  o.Dialog = [&](settings::DialogModel& m, const platform::SaveHandler& save) {
    // While the dialog is open the folder loses its write permission and the file may lose its
    // own or go.
    if (c.file == FileThen::Deleted) std::filesystem::remove(dir.SettingsFile());
    if (c.file == FileThen::ReadOnly) {
      ASSERT_EQ(chmod(dir.SettingsFile().c_str(), 0444), 0);
    }
    ASSERT_EQ(chmod(dir.Path().c_str(), 0555), 0);
    const std::string probe = dir.Path() + "/probe";
    if (std::FILE* f = std::fopen(probe.c_str(), "wb")) {
      creatable = true;
      std::fclose(f);
    }
    m.txtNP = "50";
    firstSave = save();
    m.txtNP = "60";
    secondSave = save();  // the dialog is still open: the user may try again
    chmod(dir.Path().c_str(), 0755);
    chmod(dir.SettingsFile().c_str(), 0644);
  };
  HeadlessServices rt(o);
  EXPECT_EQ(RunMain(rt), 0);
  if (creatable) GTEST_SKIP() << "permission bits do not stop this process from writing";

  if (c.saves) {
    // An existing file that can still be written is rewritten in place; the folder does not
    // matter then.
    EXPECT_FALSE(firstSave.has_value()) << *firstSave;
    settings::Settings back;
    ASSERT_FALSE(settings::LoadSettings(dir.SettingsFile(), back));
    EXPECT_EQ(back.ParticleMax, 59);
    return;
  }
  ASSERT_TRUE(firstSave.has_value());
  EXPECT_NE(firstSave->find("Vornel.ini"), std::string::npos) << *firstSave;
  EXPECT_NE(firstSave->find("Permission denied"), std::string::npos) << *firstSave;
  EXPECT_TRUE(secondSave.has_value());
  EXPECT_EQ(rt.DialogErrors().size(), 2u);
  if (c.file == FileThen::Deleted) {
    EXPECT_FALSE(std::filesystem::exists(dir.SettingsFile()));
  } else {
    EXPECT_EQ(Bytes(dir.SettingsFile()), bytesBefore);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UnwritableFolder,
    ::testing::Values(Case{"FileStillWritable", FileThen::Writable, true},
                      Case{"FileReadOnlyToo", FileThen::ReadOnly, false},
                      Case{"FileDeletedMeanwhile", FileThen::Deleted, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
