#pragma once
// Frame pacing: the timed wait that keeps serving window events.

#include "platform/services.h"

namespace app {

/// Wait(Seconds): the blocking wait that paces frames, pumping events while it waits. Sets Seconds
/// to 0 when the timer reads below 30 s (just after midnight), so callers pass a temporary.
void Wait(platform::Services& rt, float& Seconds);

}  // namespace app
