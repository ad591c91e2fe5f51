#include "platform/win32/processors.h"

#include <bit>
#include <cstdint>

#include "platform/win32/windows_api.h"

namespace platform::win32 {

int Processors() {
  // On a machine of more than 64 processors the mask covers the process's own processor group,
  // which is where its threads start.
  DWORD_PTR process = 0, system = 0;
  if (!GetProcessAffinityMask(GetCurrentProcess(), &process, &system)) return 0;
  return std::popcount(static_cast<std::uint64_t>(process));
}

}  // namespace platform::win32
