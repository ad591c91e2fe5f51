#pragma once
// The saver window Form1: its starting properties and its click handler.

#include <cstdint>

#include "render/canvas.h"
#include "platform/services.h"

namespace app {

/// Form_Click: hourglass, Running = False, Wait 0.5 s, End. Does not return.
[[noreturn]] void Form_Click(platform::Services& rt, std::int16_t& Running);

/// Prepares a new saver window canvas as Form1's properties say: BackColor black, merge pen
/// (DrawMode 15), ScaleMode 3, DrawWidth 1.
void InitSaverWindow(render::Canvas& Window);

}  // namespace app
