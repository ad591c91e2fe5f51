#pragma once
// The Win32 backend of the run-time services: the saver window, the message box and the
// settings dialog as Windows windows, with the per-user instance mutex and the local timer.

#include "platform/win32/windows_api.h"

#include <memory>

#include "platform/services.h"

namespace platform::win32 {

/// The run time of the real program. It decides App.PrevInstance at once (creating the instance
/// mutex, held for the life of the process).
std::unique_ptr<Services> MakeWin32Services(HINSTANCE instance);

}  // namespace platform::win32
