#pragma once
// The headless backend: an offscreen canvas, a virtual clock and scripted events. Tests and the
// offscreen renderer run the real program on it; nothing really waits, and a seed makes a run
// reproducible to the bit.

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "render/canvas.h"
#include "core/random.h"
#include "platform/services.h"

namespace platform {

class HeadlessServices : public Services {
 public:
  struct Options {
    int Width = 1024;                 ///< the saver window's and the screen's size in pixels
    int Height = 768;
    std::uint64_t Seed = 0;           ///< mixed into every Randomize, so runs are reproducible
    double StartTime = 43200.0;       ///< virtual seconds since midnight at start (noon)
    std::string AppPath = ".";
    std::string UserSettingsFolder;   ///< empty: settings only beside the executable
    bool Installed = false;           ///< what Installed reports: a copy put in place by an install
    std::string Command = "/s";
    bool PrevInstance = false;
    /// What AvailableMemory reports: by default no limit, so only a test that sets it sees
    /// the memory check refuse a population.
    std::uint64_t AvailableMemory = std::numeric_limits<std::uint64_t>::max();
    /// What Processors reports: by default 0, "cannot tell", so a run counts the machine's.
    int Processors = 0;
    /// What FrameThreadUse reports: paced, as the saver runs, unless a tool wants its frames
    /// as fast as the pool can make them.
    core::ThreadUse FrameThreads = core::ThreadUse::Paced;
    /// What the user does in the settings dialog: edits the model and may press Save (call the
    /// handler). Without it the dialog is closed with the close box at once.
    std::function<void(settings::DialogModel&, const SaveHandler&)> Dialog;
    /// What ProcessorSeconds reports, for tests that script it. Without it 0: on the virtual
    /// clock computing takes no time, so a rendered frame-rate box is the same in every run.
    std::function<double()> ProcessorSeconds;
    /// Also called with every warning as it comes (the offscreen renderer prints them).
    std::function<void(const std::string&)> OnWarning;
  };

  explicit HeadlessServices(Options options);

  /// Schedules a click on the saver window at a virtual time.
  void ClickAt(double time) { clicks_.push_back(time); }

  float Timer() override;
  double ProcessorSeconds() override { return options_.ProcessorSeconds ? options_.ProcessorSeconds() : 0.0; }
  void Randomize(float seed) override;
  float Rnd() override { return random_.Next(); }
  void DoEvents() override;
  void WaitEvents(float maxSeconds) override;
  void MsgBox(const std::string& text) override { messages_.push_back(text); }
  void Warn(const std::string& text) override;
  [[noreturn]] void End(int status) override { throw ProgramEnded{status}; }
  std::string AppPath() override { return options_.AppPath; }
  std::string UserSettingsFolder() override { return options_.UserSettingsFolder; }
  bool Installed() override { return options_.Installed; }
  bool PrevInstance() override { return options_.PrevInstance; }
  std::uint64_t AvailableMemory() override { return options_.AvailableMemory; }
  int Processors() override { return options_.Processors; }
  core::ThreadUse FrameThreadUse() override { return options_.FrameThreads; }
  std::string Command() override { return options_.Command; }
  ScreenMetrics Screen() override;
  PixelExtent SaverWindowSize() override { return {options_.Width, options_.Height}; }
  void SetMousePointer(MousePointer pointer) override { pointers_.push_back(pointer); }
  render::Canvas& ShowSaverWindow(std::function<void()> onClick) override;
  void UnloadSaverWindow() override { windowShown_ = false; }
  void ShowSettingsDialog(settings::DialogModel& model, const SaveHandler& onSave) override;

  /// What happened, for tests.
  double Now() const { return now_; }
  const std::vector<std::string>& Messages() const { return messages_; }
  const std::vector<std::string>& Warnings() const { return warnings_; }
  const std::vector<MousePointer>& Pointers() const { return pointers_; }
  const std::vector<std::string>& DialogErrors() const { return dialogErrors_; }
  bool WindowShown() const { return windowShown_; }
  render::Canvas* Window() { return window_.get(); }
  std::uint64_t EventPumps() const { return pumps_; }

 private:
  void DeliverDueClicks();

  Options options_;
  double now_;
  core::UniformRandom random_;
  std::unique_ptr<render::Canvas> window_;
  std::function<void()> onClick_;
  bool windowShown_ = false;
  std::vector<double> clicks_;
  std::vector<std::string> messages_;
  std::vector<std::string> warnings_;
  std::vector<std::string> dialogErrors_;
  std::vector<MousePointer> pointers_;
  std::uint64_t pumps_ = 0;
};

}  // namespace platform
