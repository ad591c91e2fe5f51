#pragma once
// A window that the program cannot go on without could not be made (the system out of window
// or desktop resources, a hook that refuses it): thrown, so that the entry reports it in a box
// and ends with a failure instead of running on with nothing on the screen.

#include "platform/win32/windows_api.h"

#include <stdexcept>
#include <string>

namespace platform::win32 {

/// The system's text for an error code of GetLastError, on one line; for a code without one,
/// its number.
std::string SystemMessage(DWORD error);

/// what(): "Cannot create <what>: <the system's text>".
class WindowError : public std::runtime_error {
 public:
  WindowError(const std::string& what, DWORD error);
};

}  // namespace platform::win32
