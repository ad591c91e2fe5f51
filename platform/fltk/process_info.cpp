#include "platform/fltk/process_info.h"

#include <atomic>
#include <cassert>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <ctime>
#include <unistd.h>

namespace platform::fltk {
namespace {

// Whether a TerminationHold is in force, and the signal it keeps. The handler may run on any
// thread, so both sides change one lock-free atomic only by read-modify-write: whichever lands
// first, the signal is neither lost nor acted on inside the hold.
constexpr int NoHold = 0;
constexpr int HoldNothingKept = -1;  // any positive value: a hold that keeps that signal
std::atomic<int> holdState{NoHold};
static_assert(std::atomic<int>::is_always_lock_free, "the signal handler needs a lock-free atomic");

// Ends the process by the signal itself, so that the parent sees what it sent (WIFSIGNALED;
// XScreenSaver logs "exited normally with SIGTERM", where status 143 reads as a crash): the
// default action back, the signal unblocked on this thread (a handler runs with its own signal
// blocked), then raised. No stdio flush, no atexit handler; the kernel drops the lock and the X
// connection. _exit only if the signal somehow did not end the process.
// Not instrumented and not [[noreturn]], which would make AddressSanitizer unpoison the stack
// first: on a gravity worker it once failed to find that stack, and its warning failed a test.
__attribute__((no_sanitize_address, noinline)) void EndProcess(int signalNumber) {
  struct sigaction fallback = {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  sigaction(signalNumber, &fallback, nullptr);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signalNumber);
  sigprocmask(SIG_UNBLOCK, &only, nullptr);
  raise(signalNumber);
  _exit(128 + signalNumber);
}

// Only async-signal-safe calls here.
extern "C" void EndOnSignal(int signalNumber) {
  int state = HoldNothingKept;
  if (holdState.compare_exchange_strong(state, signalNumber)) return;
  // Another signal is kept already, or there is no hold (any more).
  if (state != NoHold) return;
  EndProcess(signalNumber);
}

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

// A marker beside the program rather than a compiled-in prefix: the prefix is chosen after the
// build (`cmake --install --prefix`, the package's staging), and the marker moves with the files.
bool InstalledCopy(const std::string& executableFolder) {
  struct stat info {};
  return stat((executableFolder + '/' + VORNEL_INSTALL_MARKER).c_str(), &info) == 0;
}

void InstallTerminationHandlers() {
  struct sigaction action = {};
  action.sa_handler = EndOnSignal;
  sigemptyset(&action.sa_mask);
  // Inside a hold the handler returns: a slow call it broke into on another thread resumes
  // instead of failing with EINTR.
  action.sa_flags = SA_RESTART;
  // The first failure's reason, taken before a later call can change errno.
  int failure = 0;
  auto install = [&](int signalNumber) {
    if (sigaction(signalNumber, &action, nullptr) != 0 && failure == 0) failure = errno;
  };
  // Installed even where the parent left SIGINT ignored (a shell does so for background jobs):
  // a saver that outlives the request to stop would keep the screen blanked.
  install(SIGTERM);
  install(SIGINT);
  // SIGHUP (the terminal closed) would end the process inside a hold too. Left alone when it
  // came ignored: that is nohup's whole request.
  struct sigaction hangUp = {};
  if (sigaction(SIGHUP, nullptr, &hangUp) == 0 && hangUp.sa_handler != SIG_IGN) install(SIGHUP);
  // The saver still runs without them (a signal then ends it at once, perhaps inside a write of
  // the settings file), so this is a warning, said once, before any window exists.
  if (failure != 0) {
    std::fprintf(stderr, "vornel: cannot install the termination handlers: %s\n", std::strerror(failure));
  }
}

TerminationHold::TerminationHold() {
  [[maybe_unused]] const int before = holdState.exchange(HoldNothingKept);
  assert(before == NoHold);
}

TerminationHold::~TerminationHold() {
  const int kept = holdState.exchange(NoHold);
  if (kept > 0) EndProcess(kept);
}

double ProcessorSeconds() {
  // The process clock sums every thread's time: the gravity workers' with the main thread's.
  timespec t{};
  if (clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t) != 0) return 0;
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

}  // namespace platform::fltk
