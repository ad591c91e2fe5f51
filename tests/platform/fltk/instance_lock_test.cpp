// The per-user instance locks: one holder at a time (per host's window for copies in one),
// released when the holder dies, and kept only in a folder that nobody else can create or hold.

#include "platform/fltk/instance_lock.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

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

// Who stops whom. A copy in a window of its own (saver, dialog, preview box) is stopped by any
// other copy; a copy in a host's window only by another copy for the same window of the same
// display (the screen number does not make another server).
TEST_F(InstanceLockTest, ACopyInAHostsWindowIsStoppedOnlyByACopyForTheSameWindow) {
  using Key = std::optional<HostWindowKey>;
  const Key own = std::nullopt;
  const Key window1 = HostWindowKey{":5.0", 0x800010};
  struct Case {
    const char* Name;
    Key Running;
    Key Starting;
    bool Stopped;
  } cases[] = {
      {"own window, then own window", own, own, true},
      {"own window, then a host's window", own, window1, false},
      {"a host's window, then own window", window1, own, true},
      {"the same window", window1, window1, true},
      {"the same window, screen number given", window1, HostWindowKey{":5", 0x800010}, true},
      {"another window of the display", window1, HostWindowKey{":5.0", 0x80000e}, false},
      {"the same id on another display", window1, HostWindowKey{":6.0", 0x800010}, false},
      {"the same id, another host's display", window1, HostWindowKey{"far:5.0", 0x800010}, false},
      {"the largest id beside the smallest", HostWindowKey{":5", 0xffffffffu}, HostWindowKey{":5", 1}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    InstanceLock running(xdg_.c_str(), temp_.Path().string(), c.Running);
    ASSERT_TRUE(running.Held());
    InstanceLock starting(xdg_.c_str(), temp_.Path().string(), c.Starting);
    EXPECT_EQ(starting.OtherInstance(), c.Stopped);
    EXPECT_EQ(starting.Held(), !c.Stopped);
  }
}

// Several copies in hosts' windows: a copy in a window of its own stays out until the last of
// them has gone, and a copy stopped for its window leaves nothing behind that keeps it out.
TEST_F(InstanceLockTest, AnOwnWindowCopyStaysOutWhileAnyHostsCopyRuns) {
  const std::string tmp = temp_.Path().string();
  auto left = std::make_unique<InstanceLock>(xdg_.c_str(), tmp, HostWindowKey{":5.0", 0x80000e});
  auto right = std::make_unique<InstanceLock>(xdg_.c_str(), tmp, HostWindowKey{":5.0", 0x800010});
  ASSERT_TRUE(left->Held());
  ASSERT_TRUE(right->Held());
  left.reset();
  EXPECT_TRUE(InstanceLock(xdg_.c_str(), tmp).OtherInstance());
  {
    InstanceLock second(xdg_.c_str(), tmp, HostWindowKey{":5.0", 0x800010});
    EXPECT_TRUE(second.OtherInstance());
  }
  right.reset();
  InstanceLock own(xdg_.c_str(), tmp);
  EXPECT_FALSE(own.OtherInstance());
  EXPECT_TRUE(own.Held());
}

// What a copy that ends at once tells a person at a terminal: which copy keeps it out, with
// the holder's pid where the lock shows one (a flock lock in /proc/locks; here this process
// holds it through another open, as another copy would).
TEST_F(InstanceLockTest, AStoppedCopyNamesWhatKeepsItOut) {
  const std::string tmp = temp_.Path().string();
  const HostWindowKey window{":5.0", 0x800010};
  {
    const int fd = HoldLockIn(xdg_);
    InstanceLock stopped(xdg_.c_str(), tmp);
    EXPECT_EQ(stopped.Found(), OtherCopy::OwnWindow);
    EXPECT_EQ(stopped.HolderPid(), getpid());
    EXPECT_EQ(OtherInstanceText(stopped, std::nullopt),
              "another copy of Vornel runs (pid " + std::to_string(getpid()) + "); this one ends");
    close(fd);
  }
  {
    InstanceLock host(xdg_.c_str(), tmp, window);
    ASSERT_TRUE(host.Held());
    InstanceLock own(xdg_.c_str(), tmp);
    EXPECT_EQ(own.Found(), OtherCopy::HostWindow);
    EXPECT_EQ(own.HolderPid(), 0);
    EXPECT_EQ(OtherInstanceText(own, std::nullopt),
              "a copy of Vornel runs in a host's window (XScreenSaver's screen or its settings' preview); "
              "this one ends");
    InstanceLock same(xdg_.c_str(), tmp, window);
    EXPECT_EQ(same.Found(), OtherCopy::SameHostWindow);
    EXPECT_EQ(OtherInstanceText(same, window), "another copy of Vornel draws in window 0x800010 of display :5.0; this one ends");
  }
  InstanceLock alone(xdg_.c_str(), tmp);
  EXPECT_EQ(alone.Found(), OtherCopy::Nobody);
  EXPECT_EQ(OtherInstanceText(alone, std::nullopt), "");
}

TEST(FlockHolderPidTest, TheHolderOfThatFileOnlyFromAFlockLine) {
  const std::string locks =
      "1: OFDLCK ADVISORY  WRITE -1 fe:00:77 0 0\n"
      "2: POSIX  ADVISORY  WRITE 300 fe:00:77 0 EOF\n"
      "3: FLOCK  ADVISORY  WRITE 1141 fe:00:10952827 0 EOF\n"
      "3: -> FLOCK  ADVISORY  WRITE 1200 fe:00:10952827 0 EOF\n"
      "4: FLOCK  ADVISORY  WRITE 0 08:11:42 0 EOF\n"
      "5: FLOCK  ADVISORY  WRITE 555 00:2c:77 0 EOF\n";
  struct Case {
    unsigned Major, Minor;
    unsigned long long Inode;
    int Pid;
  } const cases[] = {
      {0xfe, 0, 10952827, 1141},  // not the waiter's 1200
      {0xfe, 0, 77, 0},           // only other kinds of lock on it
      {0, 0x2c, 77, 555},
      {8, 0x11, 42, 0},           // a holder in another pid namespace shows 0
      {0xfe, 1, 10952827, 0},     // another device
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FlockHolderPid(locks, c.Major, c.Minor, c.Inode), c.Pid) << c.Major << ":" << c.Minor << ":" << c.Inode;
  }
}

TEST(HostWindowLockNameTest, OneFilePerServerWithAPlainName) {
  struct Case {
    const char* Display;
    const char* Expected;
  } cases[] = {
      {":0", "vornel-host-%3A0.lock"},
      {":0.0", "vornel-host-%3A0.lock"},
      {":0.1", "vornel-host-%3A0.lock"},
      {":12.3", "vornel-host-%3A12.lock"},
      {"example.org:10.0", "vornel-host-example.org%3A10.lock"},
      {"[::1]:1", "vornel-host-%5B%3A%3A1%5D%3A1.lock"},
      // A path-like display name (a socket's path) stays inside the folder.
      {"/tmp/.X11-unix/X0:0", "vornel-host-%2Ftmp%2F.X11-unix%2FX0%3A0.lock"},
      // Only a number after the dot is a screen.
      {"host.example:0", "vornel-host-host.example%3A0.lock"},
      {"", "vornel-host-.lock"},
  };
  for (const Case& c : cases) EXPECT_EQ(HostWindowLockName(c.Display), c.Expected) << c.Display;
}

TEST_F(InstanceLockTest, TheKernelReleasesTheLockOfAKilledHolder) {
  const std::optional<HostWindowKey> holders[] = {std::nullopt, HostWindowKey{":5.0", 0x800010}};
  for (const auto& key : holders) {
    SCOPED_TRACE(key ? "a host's window" : "own window");
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      InstanceLock held(xdg_.c_str(), temp_.Path().string(), key);
      const char ok = held.Held() ? 'y' : 'n';
      if (write(ready[1], &ok, 1) != 1) _exit(2);
      for (;;) pause();
    }
    char ok = 0;
    ASSERT_EQ(read(ready[0], &ok, 1), 1);
    ASSERT_EQ(ok, 'y');
    EXPECT_TRUE(InstanceLock(xdg_.c_str(), temp_.Path().string(), key).OtherInstance());
    // An own-window copy is kept out by either holder.
    EXPECT_TRUE(InstanceLock(xdg_.c_str(), temp_.Path().string()).OtherInstance());

    // A crash, not an orderly end: nothing of the holder's own runs.
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    close(ready[0]);
    close(ready[1]);
    EXPECT_FALSE(InstanceLock(xdg_.c_str(), temp_.Path().string(), key).OtherInstance());
    EXPECT_FALSE(InstanceLock(xdg_.c_str(), temp_.Path().string()).OtherInstance());
  }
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
