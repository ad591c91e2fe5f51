#pragma once
// The run-time services that the portable code calls. A backend (FLTK on X11, Win32, headless
// for tests and offscreen rendering) implements them; portable code receives them by reference
// and includes no toolkit or OS header.

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "core/random.h"
#include "core/thread_use.h"

namespace settings { struct DialogModel; }
namespace render { class Canvas; }

namespace platform {

/// The run time's DoEvents: delivers pending window events (clicks, repaints), then returns.
class EventPump {
 public:
  virtual ~EventPump() = default;
  virtual void DoEvents() = 0;
};

/// Screen size as the run time reports it: in twips, with the twips per pixel.
struct ScreenMetrics {
  float Width = 0;             ///< twips
  float Height = 0;            ///< twips
  float TwipsPerPixelX = 15;   ///< 15 at 96 dots per inch
  float TwipsPerPixelY = 15;
};

/// A size in whole pixels.
struct PixelExtent {
  int Width = 0;
  int Height = 0;
};

/// Screen.MousePointer values that the saver uses.
enum class MousePointer { Default = 0, Hourglass = 11 };

/// What the dialog's Save button reports: nothing on success, else a message for the user.
using SaveHandler = std::function<std::optional<std::string>()>;

/// Ending the program by `End` in a backend that must not leave the process (headless, tests):
/// thrown by that backend's End and caught at the top of the program's entry.
struct ProgramEnded {
  int Status = 0;
};

/// The run time of the saver: timer, random numbers, event pump, windows, message box, end.
class Services : public core::RandomSource, public EventPump {
 public:
  /// Seconds since local midnight, single precision; back to 0 at midnight.
  virtual float Timer() = 0;
  /// Processor time that the process has used since it started, every thread together, in
  /// seconds: the frame-rate counter's share of a core.
  virtual double ProcessorSeconds() = 0;
  /// Seeds Rnd.
  virtual void Randomize(float seed) = 0;
  /// DoEvents that may block for the first event for at most maxSeconds (Wait's pump: the
  /// processor sleeps instead of spinning, and a click is still served at once).
  virtual void WaitEvents(float maxSeconds) = 0;
  /// Modal message box with an OK button only, no icon, titled "Vornel".
  virtual void MsgBox(const std::string& text) = 0;
  /// A line for the log about something the run goes on without (no box: nobody is asked):
  /// the standard error where the backend has one.
  virtual void Warn(const std::string& text) = 0;
  /// Reports a command line that the program cannot use, as one line; End follows. A backend
  /// with a terminal writes it to the standard error, where a host shows it.
  virtual void CommandLineError(const std::string& text) { MsgBox(text); }
  /// Shows what the user asked the command line for (--help, --version); End(0) follows. A
  /// backend with a terminal writes it to the standard output.
  virtual void PrintText(const std::string& text) { MsgBox(text); }
  /// Where the settings live, in a few lines for the usage text.
  virtual std::string SettingsPlaces() {
    return "Settings: Vornel.ini beside the program, else in the user's own settings folder.";
  }
  /// Ends the process at once; no window handler runs.
  [[noreturn]] virtual void End(int status) = 0;
  /// Folder of the executable, without a trailing separator except at the root.
  virtual std::string AppPath() = 0;
  /// The per-user folder for settings when the executable's folder cannot hold them
  /// ($XDG_CONFIG_HOME/vornel, the application-data folder's Vornel); empty when there is none.
  virtual std::string UserSettingsFolder() { return {}; }
  /// The system-wide folders whose "Vornel.ini" an installed copy reads when the user has no
  /// file of their own, most important first ($XDG_CONFIG_DIRS's vornel folders); none by default.
  virtual std::vector<std::string> SystemSettingsFolders() { return {}; }
  /// True for a copy that an install step put in place (a package, `cmake --install`, the
  /// Windows folder), which every user of the machine shares: it never makes a settings file
  /// beside itself.
  virtual bool Installed() { return false; }
  /// True when another instance of the program was already running when this one started.
  virtual bool PrevInstance() = 0;
  /// Bytes that the machine can still give this process without swapping or an out-of-memory
  /// kill; the largest value when the backend cannot tell.
  virtual std::uint64_t AvailableMemory() { return std::numeric_limits<std::uint64_t>::max(); }
  /// Processors that this process may run on (its affinity, lowered to a processor quota that
  /// binds it, rounded up): the worker threads it is worth starting. 0 when the backend cannot
  /// tell, and then the machine's processors are counted.
  virtual int Processors() { return 0; }
  /// How the frames share out the run's threads: paced, as a saver's frames wait for the clock,
  /// unless the backend's frames follow one another at once for a user who waits for them.
  virtual core::ThreadUse FrameThreadUse() { return core::ThreadUse::Paced; }
  /// The command-line argument string (arguments after the program's path).
  virtual std::string Command() = 0;
  /// Screen size in twips and twips per pixel.
  virtual ScreenMetrics Screen() = 0;
  /// Size in pixels of the saver window: the one shown, else the one ShowSaverWindow would show
  /// now (the population is sized before the window is made, and the window's canvas and image
  /// take memory too). By default the screen's, which the saver window covers.
  virtual PixelExtent SaverWindowSize() {
    const ScreenMetrics s = Screen();
    auto pixels = [](float twips, float perPixel) {
      return perPixel > 0 ? static_cast<int>(std::lround(twips / perPixel)) : 0;
    };
    return {pixels(s.Width, s.TwipsPerPixelX), pixels(s.Height, s.TwipsPerPixelY)};
  }
  /// Screen.MousePointer: the hourglass over every window of the program, or each window's own.
  virtual void SetMousePointer(MousePointer pointer) = 0;
  /// Form1.Show: shows the saver window (loading it the first time; later calls change nothing
  /// visible) and returns its drawing surface. onClick is run, inside an event pump, for every
  /// mouse click on the window.
  virtual render::Canvas& ShowSaverWindow(std::function<void()> onClick) = 0;
  /// Unload Form1: closes the saver window.
  virtual void UnloadSaverWindow() = 0;
  /// Shows the settings dialog modally over the controls' model and returns once it is closed.
  /// The Save button copies the controls into the model and calls onSave: a message back is
  /// shown to the user and the dialog stays open; nothing back closes it. The close box closes
  /// it without calling onSave.
  virtual void ShowSettingsDialog(settings::DialogModel& model, const SaveHandler& onSave) = 0;
};

/// End for portable code: the compiler cannot see through the virtual call that End never
/// comes back, and a backend that broke that promise must not fall back into the caller.
[[noreturn]] inline void EndProgram(Services& rt, int status) {
  rt.End(status);
  std::abort();
}

}  // namespace platform
