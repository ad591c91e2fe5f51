// The per-user instance lock: one holder at a time, released when the holder dies, and kept
// only in a folder that nobody else can create or hold.

#include "platform/fltk/instance_lock.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "tests/settings/temp_folder.h"

namespace platform::fltk {
namespace {

namespace fs = std::filesystem;
using settings::test_support::TempFolder;

class InstanceLockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    xdg_ = temp_.File("xdg");
    ASSERT_EQ(mkdir(xdg_.c_str(), 0700), 0);
    ASSERT_EQ(chmod(xdg_.c_str(), 0700), 0);
    fallback_ = temp_.File("vornel-" + std::to_string(getuid()));
  }

  // Holds the lock file in folder the way another process would: its own open and flock.
  int HoldLockIn(const std::string& folder) {
    const int fd = open((folder + "/" + InstanceLockName).c_str(), O_RDWR | O_CREAT, 0600);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);
    return fd;
  }

  TempFolder temp_;
  std::string xdg_;
  std::string fallback_;
};

TEST_F(InstanceLockTest, OneHolderAtATimeAndFreeAgainWhenReleased) {
  auto first = std::make_unique<InstanceLock>(xdg_.c_str(), temp_.Path().string());
  EXPECT_FALSE(first->OtherInstance());
  EXPECT_TRUE(first->Held());
  EXPECT_EQ(first->Folder(), xdg_);

  InstanceLock second(xdg_.c_str(), temp_.Path().string());
  EXPECT_TRUE(second.OtherInstance());
  EXPECT_FALSE(second.Held());

  first.reset();
  InstanceLock third(xdg_.c_str(), temp_.Path().string());
  EXPECT_FALSE(third.OtherInstance());
  EXPECT_TRUE(third.Held());
}

TEST_F(InstanceLockTest, TheKernelReleasesTheLockOfAKilledHolder) {
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    InstanceLock held(xdg_.c_str(), temp_.Path().string());
    const char ok = held.Held() ? 'y' : 'n';
    if (write(ready[1], &ok, 1) != 1) _exit(2);
    for (;;) pause();
  }
  char ok = 0;
  ASSERT_EQ(read(ready[0], &ok, 1), 1);
  ASSERT_EQ(ok, 'y');
  EXPECT_TRUE(InstanceLock(xdg_.c_str(), temp_.Path().string()).OtherInstance());

  // A crash, not an orderly end: nothing of the holder's own runs.
  kill(child, SIGKILL);
  int status = 0;
  waitpid(child, &status, 0);
  close(ready[0]);
  close(ready[1]);
  EXPECT_FALSE(InstanceLock(xdg_.c_str(), temp_.Path().string()).OtherInstance());
}

// $XDG_RUNTIME_DIR is used only when it names a folder of the user with mode 0700; otherwise
// the lock lives in a private folder made under the temporary root.
TEST_F(InstanceLockTest, AnUnfitRuntimeFolderFallsBackToAPrivateTemporaryFolder) {
  const std::string relative = "xdg";
  const std::string missing = temp_.File("missing");
  const std::string open755 = temp_.File("open755");
  const std::string open777 = temp_.File("open777");
  const std::string file = temp_.File("plainfile");
  ASSERT_EQ(mkdir(open755.c_str(), 0755), 0);
  ASSERT_EQ(chmod(open755.c_str(), 0755), 0);
  ASSERT_EQ(mkdir(open777.c_str(), 0777), 0);
  ASSERT_EQ(chmod(open777.c_str(), 0777), 0);
  settings::test_support::WriteBytes(file, {});
  struct Case {
    const char* Name;
    const char* Xdg;
  } cases[] = {
      {"unset", nullptr},           {"empty", ""},
      {"relative", relative.c_str()}, {"missing", missing.c_str()},
      {"mode 0755", open755.c_str()}, {"mode 0777", open777.c_str()},
      {"not a folder", file.c_str()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    InstanceLock lock(c.Xdg, temp_.Path().string());
    EXPECT_EQ(lock.Folder(), fallback_);
    EXPECT_TRUE(lock.Held());
    struct stat st {};
    ASSERT_EQ(lstat(fallback_.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_TRUE(fs::exists(fallback_ + "/" + InstanceLockName));
  }
}

// A folder of that name that someone else could have made or could write is not used, even
// when a lock is held in it: the start goes on as if no other instance ran.
TEST_F(InstanceLockTest, AnUnsafeTemporaryFolderIsNeitherUsedNorObeyed) {
  const std::string target = temp_.File("target");
  ASSERT_EQ(mkdir(target.c_str(), 0700), 0);
  const int held = HoldLockIn(target);

  struct Case {
    const char* Name;
    void (*Make)(const std::string& path, const std::string& target);
  } cases[] = {
      {"group writable",
       [](const std::string& p, const std::string&) {
         mkdir(p.c_str(), 0700);
         chmod(p.c_str(), 0770);
       }},
      {"others writable",
       [](const std::string& p, const std::string&) {
         mkdir(p.c_str(), 0700);
         chmod(p.c_str(), 0703);
       }},
      {"a symbolic link to a private folder",
       [](const std::string& p, const std::string& t) { ASSERT_EQ(symlink(t.c_str(), p.c_str()), 0); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    c.Make(fallback_, target);
    // Behind the link the lock is held already.
    const int fd = fs::is_symlink(fallback_) ? -1 : HoldLockIn(fallback_);
    {
      InstanceLock lock(nullptr, temp_.Path().string());
      EXPECT_FALSE(lock.OtherInstance());
      EXPECT_FALSE(lock.Held());
      EXPECT_EQ(lock.Folder(), "");
    }
    if (fd >= 0) close(fd);
    fs::remove_all(fallback_);
  }
  close(held);
}

TEST_F(InstanceLockTest, AFolderOfAnotherUserIsNotUsed) {
  if (geteuid() != 0) GTEST_SKIP() << "handing a folder to another user needs root";
  const uid_t other = getuid() + 4242;
  ASSERT_EQ(mkdir(fallback_.c_str(), 0700), 0);
  ASSERT_EQ(chown(fallback_.c_str(), other, static_cast<gid_t>(-1)), 0);
  ASSERT_EQ(chown(xdg_.c_str(), other, static_cast<gid_t>(-1)), 0);
  InstanceLock lock(xdg_.c_str(), temp_.Path().string());
  EXPECT_FALSE(lock.OtherInstance());
  EXPECT_FALSE(lock.Held());
  EXPECT_EQ(lock.Folder(), "");
}

}  // namespace
}  // namespace platform::fltk
