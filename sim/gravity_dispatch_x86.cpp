// Which of the x86-64 kernels the processor runs: built with gravity_avx2.cpp and
// gravity_avx512.cpp, for x86-64 only (sim/CMakeLists.txt).

#include "sim/gravity_kernel.h"

namespace sim::detail {

bool Avx2Usable() {
  // The run-time library's test covers the system too: AVX state saved on context switches.
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2");
}

bool Avx512Usable() {
  // The run-time library's test covers the system too: the 512-bit state saved on switches.
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx2");
}

}  // namespace sim::detail
