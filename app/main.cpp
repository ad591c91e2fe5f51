#include "app/main.h"

#include <cstdint>
#include <limits>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/population_memory.h"
#include "app/saver_form.h"
#include "settings/dialog.h"
#include "settings/option_parser.h"
#include "settings/settings_file.h"
#include "sim/numeric.h"
#include "sim/spawn.h"

namespace app {
namespace {

// A settings file that can be neither opened nor created ends the program with the system's
// error text, and a status that tells a host the start failed.
constexpr std::string_view NoUserFolderMessage =
    ": an installed copy keeps settings only in the user's own folder, and there is none";

void LoadOrEnd(platform::Services& rt, const std::string& path, settings::Settings& s) {
  if (path.empty()) {
    rt.MsgBox(std::string(settings::SettingsFileName) + std::string(NoUserFolderMessage));
    platform::EndProgram(rt, 1);
  }
  if (auto error = settings::LoadSettings(path, s)) {
    rt.MsgBox(error->Message);
    platform::EndProgram(rt, 1);
  }
}

// savePath is path, except where the system-wide file is read: Save then writes the user's own,
// and nothing while there is no user folder.
[[noreturn]] void Configure(platform::Services& rt, const std::string& path, const std::string& savePath,
                            RunState& st) {
  settings::DialogModel model;
  // Form_Load reads the file once more, so the dialog shows what is on disk now.
  LoadOrEnd(rt, path, st.W.S);
  settings::Form_Load(model, st.W.S);
  rt.ShowSettingsDialog(model, [&]() -> std::optional<std::string> {
    if (savePath.empty()) return std::string(settings::SettingsFileName) + std::string(NoUserFolderMessage);
    if (savePath != path) {
      if (auto error = settings::MakeFolderOf(savePath)) return error->Message;
    }
    if (auto error = settings::SaveSettings(model, st.W.S, savePath)) return error->Message;
    return std::nullopt;
  });
  platform::EndProgram(rt, 0);
}

// Frees the population, takes the saver window away (the message must not be hidden behind
// it), shows why, and ends with a status that tells a host the run could not start.
[[noreturn]] void EndForMemory(platform::Services& rt, RunState& st, bool windowLoaded,
                               const std::string& message) {
  std::vector<sim::Particle>().swap(st.W.Particles);
  if (windowLoaded) {
    rt.UnloadSaverWindow();
    rt.SetMousePointer(platform::MousePointer::Default);
  }
  rt.MsgBox(message);
  platform::EndProgram(rt, 1);
}

// Every 16-bit count is a legitimate setting, so the request is held against what the machine
// can give, not a fixed cap. The old population's memory comes back before the new one is
// made; the window's canvas and image count only at the first run, before they exist.
void RefuseWhatDoesNotFit(platform::Services& rt, RunState& st, bool windowLoaded) {
  const std::uint64_t needed = PopulationBytes(st.W.S);
  const std::uint64_t machine = rt.AvailableMemory();
  const std::uint64_t held = HeldBytes(st.W.Particles);
  constexpr std::uint64_t largest = std::numeric_limits<std::uint64_t>::max();
  const std::uint64_t available = machine > largest - held ? largest : machine + held;
  std::uint64_t reserve = ProgramReserve;
  if (!windowLoaded) {
    const platform::PixelExtent window = rt.SaverWindowSize();
    reserve += WindowBytes(window.Width, window.Height);
  }
  if (!PopulationFits(needed, available, reserve)) {
    EndForMemory(rt, st, windowLoaded, NotEnoughMemoryMessage(st.W.S, needed, available));
  }
}

// The run's threads, which gravity and the drawing share: as many as the processors counted.
// A system that refuses some (a process limit) leaves fewer, which give the same results more
// slowly; that is told once, as the pool is kept for the process.
void StartWorkers(platform::Services& rt, std::optional<core::ThreadPool>& workers, int processors,
                  const core::ThreadStarter& start) {
  const int requested = core::ThreadsForProcessors(processors);
  workers.emplace(requested, start ? start : core::ThreadStarter(core::StartThread));
  if (workers->Threads() < requested) {
    rt.Warn("the system refused a thread (" + workers->StartError() + "); gravity runs on " +
            std::to_string(workers->Threads()) + " of " + std::to_string(requested) +
            " threads, more slowly but with the same results");
  }
}

}  // namespace

Mode DispatchMode(const std::string& command) {
  const std::string second = command.size() >= 2 ? command.substr(1, 1) : std::string();
  if (second == "p") return Mode::Preview;
  if (second == "c") return Mode::Configure;
  return Mode::Run;
}

Mode ChooseMode(const std::string& command, const std::vector<std::string>& arguments) {
  // The host's switches ("/s", "/c", "-c", "/p 42") are none of the options, so they keep their
  // meaning; "-count 5", not one of them either, keeps the dispatch on its second character.
  if (!arguments.empty() && settings::IsProgramOption(arguments.front())) return Mode::Run;
  return DispatchMode(command);
}

std::string PreviewText(const std::string& command) {
  return command.size() >= 3 ? command.substr(2) : std::string();
}

namespace {

// The options count only for the saver: a preview's or the dialog's argument string keeps its
// old meaning whatever follows. They are read once, before the instance check, so that a
// mistyped option is reported even while another copy runs.
settings::CommandLineSettings ReadCommandLine(platform::Services& rt, const MainOptions& options) {
  if (ChooseMode(rt.Command(), options.Arguments) != Mode::Run) return {};
  settings::ParsedCommandLine parsed = settings::ParseCommandLine(options.Arguments);
  if (parsed.Error) {
    rt.CommandLineError(*parsed.Error);
    platform::EndProgram(rt, 2);
  }
  if (parsed.Help || parsed.Version) {
    rt.PrintText(parsed.Help ? settings::UsageText(rt.SettingsPlaces())
                             : "vornel " + std::string(settings::VersionText()) + "\n");
    platform::EndProgram(rt, 0);
  }
  return std::move(parsed.Options);
}

// The host's answers are asked in this order and only when the rule needs them: a file named
// on the command line asks for none.
settings::SettingsPlace SettingsPlaceFor(platform::Services& rt, const std::string& given) {
  if (!given.empty()) return settings::ChooseSettingsPlace(given, {}, {}, {}, settings::CopyKind::Unpacked);
  const bool installed = rt.Installed();
  const std::string userFolder = rt.UserSettingsFolder();
  const std::string appPath = rt.AppPath();
  const std::vector<std::string> systemFolders = installed ? rt.SystemSettingsFolders() : std::vector<std::string>();
  return settings::ChooseSettingsPlace({}, appPath, userFolder, systemFolders,
                                       installed ? settings::CopyKind::Installed : settings::CopyKind::Unpacked);
}

// Chosen at every pass, after the instance check (a second instance must not create the file):
// a file put beside the executable since the last run wins from the next run on.
settings::SettingsPlace LoadSettingsOrEnd(platform::Services& rt, const MainOptions& options, settings::Settings& s) {
  settings::SettingsPlace place = SettingsPlaceFor(rt, options.SettingsPath);
  // The file's open would only say "No such file or directory"; the folder's failure says what
  // is wrong (a home that cannot be written, a file in a folder's place).
  if (place.FolderError) {
    rt.MsgBox(place.FolderError->Message);
    platform::EndProgram(rt, 1);
  }
  LoadOrEnd(rt, place.ReadPath, s);
  return place;
}

// The window and the first population; returns the window's canvas.
render::Canvas& ShowAndSpawn(platform::Services& rt, RunState& st, bool& windowLoaded, const MainOptions& options) {
  render::Canvas* shown = nullptr;
  try {
    sim::CreatePopulation(st.W);
    shown = &rt.ShowSaverWindow([&rt, &st] { Form_Click(rt, st.Running); });
    if (!windowLoaded) {
      // Form1's design-time properties apply once; BackColor then carries over restarts.
      InitSaverWindow(*shown);
      windowLoaded = true;
    }
    rt.Randomize(rt.Timer());
    shown->SetScaleMode(render::Canvas::ScalePixels);
    st.W.TotalMass = 0;
    sim::Spawn(st.W, shown->ScaleWidth(), shown->ScaleHeight(), rt);
    if (options.AfterSpawn) options.AfterSpawn(st);
  } catch (const std::bad_alloc&) {
    // The estimate fitted but the allocator still said no (an address-space limit, memory
    // taken by others meanwhile): the same message, without figures.
    EndForMemory(rt, st, windowLoaded, NotEnoughMemoryMessage(st.W.S));
  }
  return *shown;
}

// The run's own allocations (the workers, a resized window's canvas and image, the painter's
// buffers) can fail too, under an address-space limit: the same message, not an abort with a
// core dump.
void Run(platform::Services& rt, RunState& st, render::Canvas& shown, std::optional<core::ThreadPool>& ownWorkers,
         int processors, bool windowLoaded, const MainOptions& options) {
  try {
    if (!options.Workers && !ownWorkers) StartWorkers(rt, ownWorkers, processors, options.StartThread);
    RunCycle(st, options.Workers ? *options.Workers : *ownWorkers, rt, shown, options.AfterFrame);
  } catch (const std::bad_alloc&) {
    EndForMemory(rt, st, windowLoaded, NotEnoughMemoryMessage(st.W.S));
  }
}

}  // namespace

void Main(platform::Services& rt, const MainOptions& options) {
  RunState st;
  st.Timings = options.Timings;
  const settings::CommandLineSettings commandLine = ReadCommandLine(rt, options);
  st.ShowFps = commandLine.ShowFps;
  // The threads follow the processors that the process may use, not the machine's: threads
  // beyond them take turns on the same processors, and their spinning waits for one another
  // then cost more than the sharing saves. Counted once, before the first run.
  const int processors = ChooseMode(rt.Command(), options.Arguments) == Mode::Run ? rt.Processors() : 0;
  // Started when the first run's population is in place, not before: a second instance, the
  // dialog and the preview start none.
  std::optional<core::ThreadPool> ownWorkers;
  bool windowLoaded = false;
  for (;;) {
    if (rt.PrevInstance()) platform::EndProgram(rt, 0);
    const std::string command = rt.Command();
    const Mode mode = ChooseMode(command, options.Arguments);
    // Under XScreenSaver the panel's defaults replace every field, so the file is neither
    // chosen (which may make it or its folder) nor read: a file that cannot be used would only
    // end the hack with a box in the host's window, for settings that would not be used.
    settings::SettingsPlace place;
    if (!(mode == Mode::Run && options.PanelDefaults)) place = LoadSettingsOrEnd(rt, options, st.W.S);
    // At every restart too: an option given wins over the file for its field each time.
    if (mode == Mode::Run) settings::ApplyCommandLine(commandLine, options.PanelDefaults, st.W.S);
    st.Loaded = st.W.S;

    switch (mode) {
      case Mode::Preview:
        rt.MsgBox(PreviewText(command));
        platform::EndProgram(rt, 0);
      case Mode::Configure:
        Configure(rt, place.ReadPath, place.SavePath, st);
      case Mode::Run:
        break;
    }

    RefuseWhatDoesNotFit(rt, st, windowLoaded);
    render::Canvas& shown = ShowAndSpawn(rt, st, windowLoaded, options);
    Run(rt, st, shown, ownWorkers, processors, windowLoaded, options);
  }
}

}  // namespace app
