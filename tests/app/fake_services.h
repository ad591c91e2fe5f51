#pragma once
// A scripted run time for the pacing tests: Timer returns a fixed sequence of readings, and
// every call that matters to the order of events is logged.

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "render/canvas.h"
#include "platform/services.h"

namespace app::fake {

/// One logged call, with the value of the watched flag at that moment.
struct Call {
  std::string What;       ///< "Timer", "WaitEvents", "DoEvents", "Pointer", "End"
  float Value = 0;        ///< the timer reading, the pump's limit, the pointer or the status
  std::int16_t Flag = 0;  ///< *WatchedFlag when the call was made (0 without one)
};

/// Thrown when the code under test reads the timer more often than the script allows: a wait
/// that should have ended did not.
struct TimerScriptExhausted : std::runtime_error {
  TimerScriptExhausted() : std::runtime_error("the timer was read past the end of its script") {}
};

class FakeServices : public platform::Services {
 public:
  explicit FakeServices(std::vector<float> timerReadings) : readings_(std::move(timerReadings)) {}

  /// Run inside every WaitEvents call, with the call's index (0 first): stands for the events
  /// that the pump delivers.
  std::function<void(int)> OnWaitEvents;
  /// A flag whose value is logged with every call.
  const std::int16_t* WatchedFlag = nullptr;

  std::vector<Call> Log;

  std::size_t TimerReads() const { return next_; }
  std::vector<float> PumpLimits() const {
    std::vector<float> limits;
    for (const Call& c : Log) {
      if (c.What == "WaitEvents" || c.What == "DoEvents") limits.push_back(c.Value);
    }
    return limits;
  }

  float Timer() override {
    if (next_ >= readings_.size()) throw TimerScriptExhausted();
    const float t = readings_[next_++];
    Record("Timer", t);
    return t;
  }
  void WaitEvents(float maxSeconds) override {
    Record("WaitEvents", maxSeconds);
    if (OnWaitEvents) OnWaitEvents(waitEventsCalls_++);
  }
  void DoEvents() override { Record("DoEvents", -1); }
  void SetMousePointer(platform::MousePointer pointer) override {
    Record("Pointer", static_cast<float>(pointer));
  }
  [[noreturn]] void End(int status) override {
    Record("End", static_cast<float>(status));
    throw platform::ProgramEnded{status};
  }

  // Not used by the code under test.
  double ProcessorSeconds() override { return 0; }
  float Rnd() override { return 0; }
  void Randomize(float) override {}
  void MsgBox(const std::string&) override {}
  void Warn(const std::string&) override {}
  std::string AppPath() override { return "."; }
  bool PrevInstance() override { return false; }
  std::string Command() override { return ""; }
  platform::ScreenMetrics Screen() override { return {}; }
  render::Canvas& ShowSaverWindow(std::function<void()>) override { return canvas_; }
  void UnloadSaverWindow() override {}
  void ShowSettingsDialog(settings::DialogModel&, const platform::SaveHandler&) override {}

 private:
  void Record(const char* what, float value) {
    Log.push_back({what, value, WatchedFlag ? *WatchedFlag : std::int16_t{0}});
  }

  std::vector<float> readings_;
  std::size_t next_ = 0;
  int waitEventsCalls_ = 0;
  render::Canvas canvas_;
};

}  // namespace app::fake
