// The Windows screen saver, Vornel.scr: the Win32 run time handed to Main, which never returns.

#include "platform/win32/windows_api.h"

#include <exception>

#include "app/main.h"
#include "platform/win32/win32_services.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  const auto rt = platform::win32::MakeWin32Services(instance);
  try {
    app::Main(*rt);
  } catch (const std::exception& e) {
    // A program without a console would otherwise vanish without a word.
    rt->MsgBox(e.what());
    platform::EndProgram(*rt, 1);
  }
}
