// The argument string, the executable's folder, the processor time, and the signals that end
// the process.

#include "platform/fltk/process_info.h"

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstring>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace platform::fltk {
namespace {

TEST(ProcessInfoTest, TheArgumentStringJoinsTheArgumentsWithSingleBlanks) {
  struct Case {
    std::vector<const char*> Argv;
    std::string Expected;
  } cases[] = {
      {{"vornel"}, ""},
      {{"vornel", "/s"}, "/s"},
      {{"vornel", "/p", "42"}, "/p 42"},
      {{"vornel", "/p 42"}, "/p 42"},
      {{"vornel", "/c:42"}, "/c:42"},
      {{"vornel", "a  b", "c"}, "a  b c"},  // blanks inside an argument are kept
      {{"vornel", "", "x"}, " x"},          // an empty argument still takes its separators
      {{"vornel", "x", ""}, "x "},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(JoinArguments(static_cast<int>(c.Argv.size()), c.Argv.data()), c.Expected);
  }
}

TEST(ProcessInfoTest, TheFolderOfAPathHasNoTrailingSeparatorExceptAtTheRoot) {
  struct Case {
    const char* Path;
    const char* Expected;
  } cases[] = {
      {"/usr/local/bin/vornel", "/usr/local/bin"},
      {"/vornel", "/"},
      {"//vornel", "/"},
      {"/opt//vornel", "/opt"},
      {"vornel", "."},
  };
  for (const Case& c : cases) EXPECT_EQ(FolderOf(c.Path), c.Expected) << c.Path;
}

TEST(ProcessInfoTest, TheExecutableFolderDoesNotDependOnTheCurrentFolder) {
  char before[PATH_MAX];
  ASSERT_NE(getcwd(before, sizeof before), nullptr);
  ASSERT_EQ(chdir("/"), 0);
  const std::string folder = ExecutableFolder("not-the-program");
  ASSERT_EQ(chdir(before), 0);

  // This test program itself is in that folder.
  struct stat self {}, found {};
  ASSERT_EQ(stat("/proc/self/exe", &self), 0);
  ASSERT_EQ(stat((folder + "/" + program_invocation_short_name).c_str(), &found), 0) << folder;
  EXPECT_EQ(self.st_ino, found.st_ino);
  EXPECT_EQ(self.st_dev, found.st_dev);
  EXPECT_NE(folder.back(), '/');
}

// The end as the parent sees it: by the signal itself. SIGTERM and SIGINT also when the parent
// left them ignored (as a shell does for SIGINT in background jobs); SIGHUP left ignored, as
// nohup asks, is still ignored.
TEST(ProcessInfoTest, TerminationSignalsEndTheProcessByThatSignal) {
  struct Case {
    int Signal;
    bool InheritedIgnored;
    bool EndsBySignal;  // else it survives and exits with 0
  } cases[] = {
      {SIGTERM, false, true}, {SIGINT, false, true}, {SIGHUP, false, true},
      {SIGTERM, true, true},  {SIGINT, true, true},  {SIGHUP, true, false},
  };
  for (const Case& c : cases) {
    const std::string name = std::string(strsignal(c.Signal)) + (c.InheritedIgnored ? ", inherited ignored" : "");
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      if (c.InheritedIgnored) signal(c.Signal, SIG_IGN);
      InstallTerminationHandlers();
      raise(c.Signal);
      _exit(0);  // reached only if the signal did not end the process
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    if (c.EndsBySignal) {
      ASSERT_TRUE(WIFSIGNALED(status)) << name << ": exit status " << WEXITSTATUS(status);
      EXPECT_EQ(WTERMSIG(status), c.Signal) << name;
    } else {
      ASSERT_TRUE(WIFEXITED(status)) << name;
      EXPECT_EQ(WEXITSTATUS(status), 0) << name;
    }
  }
}

// Inside a hold a termination signal, on the holding thread or on another one, lets the holder
// finish and ends the process by that signal when the hold ends; the first of two is the one
// kept. Once the hold is over, a signal ends the process at once again.
TEST(ProcessInfoTest, ATerminationSignalInsideAHoldEndsTheProcessWhenTheHoldEnds) {
  struct Case {
    const char* Name;
    std::vector<int> Signals;  // raised in this order inside the hold
    bool OnAnotherThread;
    bool AfterTheHold;  // raised after a hold that kept nothing instead
    int Expected;       // the signal that ends the process
  } cases[] = {
      {"SIGTERM on the holding thread", {SIGTERM}, false, false, SIGTERM},
      {"SIGINT on the holding thread", {SIGINT}, false, false, SIGINT},
      {"SIGHUP on the holding thread", {SIGHUP}, false, false, SIGHUP},
      {"SIGTERM on another thread", {SIGTERM}, true, false, SIGTERM},
      {"SIGINT on another thread", {SIGINT}, true, false, SIGINT},
      {"SIGTERM then SIGINT", {SIGTERM, SIGINT}, false, false, SIGTERM},
      {"SIGINT then SIGTERM", {SIGINT, SIGTERM}, false, false, SIGINT},
      {"SIGTERM after the hold", {SIGTERM}, false, true, SIGTERM},
  };
  for (const Case& c : cases) {
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(pipeEnds[0]);
      InstallTerminationHandlers();
      const auto raiseAll = [&c] {
        for (const int signalNumber : c.Signals) raise(signalNumber);
      };
      {
        const TerminationHold hold;
        if (!c.AfterTheHold) {
          if (c.OnAnotherThread) std::thread(raiseAll).join();
          else raiseAll();
        }
        if (write(pipeEnds[1], "held", 4) != 4) _exit(2);
      }
      if (c.AfterTheHold) raiseAll();
      if (write(pipeEnds[1], " after", 6) != 6) _exit(2);
      _exit(0);  // reached only if no signal ended the process
    }
    close(pipeEnds[1]);
    std::string written;
    char buffer[64];
    for (ssize_t n; (n = read(pipeEnds[0], buffer, sizeof buffer)) > 0;) {
      written.append(buffer, static_cast<std::size_t>(n));
    }
    close(pipeEnds[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << c.Name << ": exit status " << WEXITSTATUS(status);
    EXPECT_EQ(WTERMSIG(status), c.Expected) << c.Name;
    // The holder went on to the hold's end, and not one step further.
    EXPECT_EQ(written, "held") << c.Name;
  }
}

TEST(ProcessInfoTest, ProcessorTimeCountsEveryThreadInSeconds) {
  // A worker spins for 0.2 s of its own processor time while this thread sleeps in join: the
  // process's figure rises by that much, and by no more than two busy threads could give in
  // the wall time that passed (seconds, not milliseconds or ticks).
  const auto wallStart = std::chrono::steady_clock::now();
  const double before = ProcessorSeconds();
  std::thread worker([] {
    auto threadSeconds = [] {
      timespec t{};
      clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
      return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
    };
    const double start = threadSeconds();
    volatile unsigned sink = 0;
    while (threadSeconds() - start < 0.2) sink = sink + 1;
  });
  worker.join();
  const double used = ProcessorSeconds() - before;
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
  // A microsecond below: the difference of two large sums of the threads' times may lose the
  // last bits of the spun 0.2 s.
  EXPECT_GE(used, 0.2 - 1e-6);
  EXPECT_LE(used, 2 * wall + 0.01);
}

}  // namespace
}  // namespace platform::fltk
