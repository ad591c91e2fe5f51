#pragma once
// Main: the program's only entry. It never returns: every mode ends with the run time's End.

#include <functional>
#include <string>
#include <vector>

#include "app/run_cycle.h"
#include "core/thread_pool.h"
#include "platform/services.h"

namespace app {

/// What a host of Main (the offscreen renderer, tests) may add to the plain program.
struct MainOptions {
  /// The settings file that every load reads; empty: "Vornel.ini" in the executable's folder.
  std::string SettingsPath;
  /// Called after each run's population has been spawned, before its first frame.
  std::function<void(RunState&)> AfterSpawn;
  /// Called after every pass of the frame loop.
  FrameObserver AfterFrame;
  /// Stage timings to fill, if wanted.
  FrameTimings* Timings = nullptr;
  /// The threads that the runs compute and draw on, for a host that runs Main again and again
  /// (the soak, the fuzz targets) and keeps one set. Null: Main starts its own at the first
  /// run, one for each processor that Services::Processors counts, and tells when the system
  /// refuses some.
  core::ThreadPool* Workers = nullptr;
  /// How Main starts its own workers; empty: plain threads. (Tests refuse some, as a process
  /// limit does.)
  core::ThreadStarter StartThread;
  /// The program's arguments after its name, read for the settings options in run mode. A
  /// bad one ends the program with status 2 and one line through Services::CommandLineError.
  std::vector<std::string> Arguments;
  /// Started by XScreenSaver: the fields without an option take the defaults that its panel
  /// shows, not the settings file's, so that what the panel shows is what runs. The saver then
  /// neither reads nor makes the settings file (the dialog and the preview still do).
  bool PanelDefaults = false;
};

/// The mode selected by the command-line argument string's second character.
enum class Mode { Preview, Configure, Run };
Mode DispatchMode(const std::string& command);

/// The mode of a start: the saver when the first argument is one of its own options, whatever
/// its second character ("-particles 800", "-collisions", "-help"), else DispatchMode of the
/// command string. A backend that passes no arguments (Windows) dispatches as before.
Mode ChooseMode(const std::string& command, const std::vector<std::string>& arguments);

/// The preview box's text: the argument string from its third character.
std::string PreviewText(const std::string& command);

/// Main: single-instance check, settings, dispatch, and in run mode the endless cycle of runs.
[[noreturn]] void Main(platform::Services& rt, const MainOptions& options = {});

}  // namespace app
