#include "platform/win32/process_time.h"

#include <cstdint>

#include "platform/win32/windows_api.h"

namespace platform::win32 {

double ProcessorSeconds() {
  // The process's own times: the C run time's clock() counts wall time on Windows.
  FILETIME created, exited, kernel, user;
  if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user)) return 0;
  auto seconds = [](const FILETIME& t) {  // 100 ns units
    return static_cast<double>((static_cast<std::uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime) * 1e-7;
  };
  return seconds(kernel) + seconds(user);
}

}  // namespace platform::win32
