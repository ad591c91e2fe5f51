#pragma once
// What the process knows about itself: its argument string, the folder of its executable, the
// processor time it has used, and the signals that end it.

#include <string>

namespace platform::fltk {

/// The command-line argument string: argv[1] onwards joined with single spaces ("" for none).
std::string JoinArguments(int argc, const char* const* argv);

/// The folder part of an absolute path, without a trailing separator except for the root.
std::string FolderOf(const std::string& path);

/// The folder of the running executable, resolved from the binary itself (not the current
/// folder); argv0 is only the fallback when /proc is not mounted.
std::string ExecutableFolder(const char* argv0);

/// True when the executable's folder holds the file "vornel.installed" that the install rule
/// puts there: the copy was installed (by the package or `cmake --install`), its folder is the
/// machine's, and it never makes a settings file there.
bool InstalledCopy(const std::string& executableFolder);

/// Processor time that the process has used, every thread together, in seconds (0 if the
/// system cannot tell).
double ProcessorSeconds();

/// SIGTERM, SIGINT and SIGHUP (unless it came ignored) end the process at once, by that
/// signal (the parent sees WIFSIGNALED), except inside a TerminationHold.
void InstallTerminationHandlers();

/// While it lives, SIGTERM, SIGINT and SIGHUP, on whichever thread they land, do not end the
/// process: the first one is kept, and ends the process by that signal when the hold ends. For the few
/// calls that make a kernel object which would outlive the process until it is marked for
/// removal; nothing that can block belongs inside. One hold at a time.
class TerminationHold {
 public:
  TerminationHold();
  ~TerminationHold();
  TerminationHold(const TerminationHold&) = delete;
  TerminationHold& operator=(const TerminationHold&) = delete;
};

}  // namespace platform::fltk
