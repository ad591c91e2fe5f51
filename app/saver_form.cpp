#include "app/saver_form.h"

#include <cstdlib>

#include "app/frame_wait.h"
#include "sim/numeric.h"

namespace app {

void Form_Click(platform::Services& rt, std::int16_t& Running) {
  rt.SetMousePointer(platform::MousePointer::Hourglass);
  Running = sim::False;
  // The half second keeps the hourglass up and pumps events, so a second click restarts it.
  float seconds = 0.5f;
  Wait(rt, seconds);
  rt.End(0);
  // End never comes back; the compiler cannot see that through a virtual call, and a backend
  // that broke the promise must not fall back into the frame loop with Running cleared.
  std::abort();
}

void InitSaverWindow(render::Canvas& Window) {
  Window.SetBackColor(render::RGB(0, 0, 0));
  // Merge pen: dots are ORed in, so overlaps and a brightening background wash out to white.
  Window.SetMergePen(true);
  Window.SetScaleMode(render::Canvas::ScalePixels);
  Window.SetDrawWidth(1);
}

}  // namespace app
