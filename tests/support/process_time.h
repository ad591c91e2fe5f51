#pragma once
// The processor time of the whole process, every thread together, in seconds. The C run
// time's clock() gives it on POSIX systems; on Windows clock() counts wall time, so the
// process's own times are asked for there.

#ifdef _WIN32
#include <windows.h>

#include <cstdint>
#else
#include <ctime>
#endif

namespace testsupport {

inline double ProcessSeconds() {
#ifdef _WIN32
  FILETIME created, exited, kernel, user;
  if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user)) return -1;
  auto seconds = [](const FILETIME& t) {
    return static_cast<double>((static_cast<std::uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime) * 1e-7;
  };
  return seconds(kernel) + seconds(user);
#else
  return static_cast<double>(std::clock()) / CLOCKS_PER_SEC;
#endif
}

}  // namespace testsupport
