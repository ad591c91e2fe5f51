#include "app/frame_wait.h"

#include "sim/numeric.h"

namespace app {

void Wait(platform::Services& rt, float& Seconds) {
  const float start = rt.Timer();
  // In the first 30 s after midnight every wait returns at once, so frames run unpaced there.
  // A coarse guard near the wrap; the test on the wrap inside the loop is the exact one.
  if (rt.Timer() < 30.0f) Seconds = 0;
  for (;;) {
    const float now = rt.Timer();
    // Recomputed every turn, from whatever Seconds holds now.
    const float target = sim::Sng(static_cast<double>(start) + Seconds);
    if (now >= target) return;
    // The timer only runs backwards when it passes midnight. The target, near the end of the
    // day, would then not come round again for almost 24 hours: end the wait at the wrap.
    if (now < start) return;
    // Block in the event wait for at most the time left, rather than polling: the processor
    // sleeps, yet a click is still served as soon as it arrives and the wait ends on time.
    rt.WaitEvents(target - now);
  }
}

}  // namespace app
