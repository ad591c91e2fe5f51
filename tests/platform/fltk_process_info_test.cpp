// The argument string, the executable's folder, and the signals that end the process.

#include "platform/fltk/process_info.h"

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <string>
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

// SIGTERM and SIGINT end the process with 128 + the signal's number, also when the parent
// left the signal ignored (as a shell does for SIGINT in background jobs).
TEST(ProcessInfoTest, TerminationSignalsEndTheProcessEvenWhenInheritedAsIgnored) {
  for (const int signalNumber : {SIGTERM, SIGINT}) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      signal(signalNumber, SIG_IGN);
      InstallTerminationHandlers();
      raise(signalNumber);
      _exit(0);  // reached only if the signal did not end the process
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "signal " << signalNumber;
    EXPECT_EQ(WEXITSTATUS(status), 128 + signalNumber);
  }
}

}  // namespace
}  // namespace platform::fltk
