#include "platform/fltk/process_info.h"

#include <climits>
#include <csignal>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::fltk {
namespace {

// Only async-signal-safe calls here. _exit skips the stdio buffers and atexit handlers, which is
// what ending "at once" means; the kernel drops the instance lock and the X connection.
extern "C" void EndOnSignal(int signalNumber) { _exit(128 + signalNumber); }

}  // namespace

std::string JoinArguments(int argc, const char* const* argv) {
  std::string joined;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) joined += ' ';
    joined += argv[i];
  }
  return joined;
}

std::string FolderOf(const std::string& path) {
  const auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  // Trailing separators of the folder go too ("/a//b" is in "/a"), but the root keeps its one.
  const auto end = path.find_last_not_of('/', slash);
  if (end == std::string::npos) return "/";
  return path.substr(0, end + 1);
}

std::string ExecutableFolder(const char* argv0) {
  char buffer[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (n > 0) return FolderOf(std::string(buffer, static_cast<std::size_t>(n)));
  if (argv0 != nullptr) {
    if (char* resolved = realpath(argv0, nullptr)) {
      std::string path(resolved);
      std::free(resolved);
      return FolderOf(path);
    }
  }
  return ".";
}

// How a copy knows that it was installed: the install rule puts a marker file beside it, and
// the package is made by that same rule. The other way, the install prefix compiled in and
// compared with the executable's real path, fails for `cmake --install --prefix DIR` (the
// prefix is chosen after the build) and for the package (staged under a temporary folder);
// a marker moves with the program wherever the files go, and a build folder, or a folder a
// user unpacked from one, has none.
bool InstalledCopy(const std::string& executableFolder) {
  struct stat info {};
  return stat((executableFolder + '/' + VORNEL_INSTALL_MARKER).c_str(), &info) == 0;
}

void InstallTerminationHandlers() {
  struct sigaction action = {};
  action.sa_handler = EndOnSignal;
  sigemptyset(&action.sa_mask);
  // Installed even where the parent left SIGINT ignored (a shell does so for background jobs):
  // a saver that outlives the request to stop would keep the screen blanked.
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);
}

}  // namespace platform::fltk
