#include "platform/headless/headless_services.h"

#include <algorithm>
#include <cmath>

namespace platform {

HeadlessServices::HeadlessServices(Options options) : options_(std::move(options)), now_(options_.StartTime) {}

float HeadlessServices::Timer() {
  // Like the real timer: seconds since midnight, back to 0 when the virtual day ends.
  return static_cast<float>(std::fmod(now_, 86400.0));
}

void HeadlessServices::Warn(const std::string& text) {
  warnings_.push_back(text);
  if (options_.OnWarning) options_.OnWarning(text);
}

void HeadlessServices::Randomize(float seed) { random_.Seed(seed, options_.Seed); }

void HeadlessServices::DoEvents() {
  ++pumps_;
  DeliverDueClicks();
}

void HeadlessServices::WaitEvents(float maxSeconds) {
  // The virtual clock jumps to the end of the wait at once, unless a click is due earlier.
  if (maxSeconds > 0) {
    double until = now_ + maxSeconds;
    for (double c : clicks_) {
      if (c > now_ && c < until) until = c;
    }
    now_ = until;
  }
  DoEvents();
}

void HeadlessServices::DeliverDueClicks() {
  if (!windowShown_ || !onClick_) return;
  // A handler may pump again (it waits 0.5 s), so take each due click off the list before
  // running it; a later click is then delivered inside that nested pump.
  for (;;) {
    auto due = std::find_if(clicks_.begin(), clicks_.end(), [this](double c) { return c <= now_; });
    if (due == clicks_.end()) return;
    clicks_.erase(due);
    onClick_();
  }
}

ScreenMetrics HeadlessServices::Screen() {
  return ScreenMetrics{static_cast<float>(options_.Width * 15), static_cast<float>(options_.Height * 15), 15, 15};
}

render::Canvas& HeadlessServices::ShowSaverWindow(std::function<void()> onClick) {
  if (!window_) window_ = std::make_unique<render::Canvas>(options_.Width, options_.Height);
  onClick_ = std::move(onClick);
  windowShown_ = true;
  return *window_;
}

void HeadlessServices::ShowSettingsDialog(settings::DialogModel& model, const SaveHandler& onSave) {
  if (!options_.Dialog) return;
  // The scripted user sees a failed save's message and may try again, as in the real dialog.
  options_.Dialog(model, [&]() -> std::optional<std::string> {
    auto error = onSave();
    if (error) dialogErrors_.push_back(*error);
    return error;
  });
}

}  // namespace platform
