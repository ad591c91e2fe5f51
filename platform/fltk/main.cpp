// The saver's executable on Linux: the FLTK run time handed to Main, which never returns.

#include <cstdlib>
#include <exception>

#include "app/main.h"
#include "platform/fltk/fltk_services.h"

int main(int argc, char** argv) {
  const auto rt = platform::MakeFltkServices(argc, argv);
  app::MainOptions options;
  options.Arguments.assign(argv + (argc > 0 ? 1 : 0), argv + argc);
  // XScreenSaver's daemon and its settings panel both start the saver with this variable set.
  options.PanelDefaults = std::getenv("XSCREENSAVER_WINDOW") != nullptr;
  try {
    app::Main(*rt, options);
  } catch (const std::exception& e) {
    // What Main does not answer itself would otherwise abort with a core dump: the window goes
    // (the message must not be hidden behind it), then the reason, and a status a host reads
    // as a failed start.
    rt->UnloadSaverWindow();
    rt->MsgBox(e.what());
    platform::EndProgram(*rt, 1);
  }
}
