#include "tests/support/allocation_counter.h"

#include <cstdlib>
#include <new>

namespace testsupport {

std::atomic<bool> countingAllocations{false};
std::atomic<long> allocationCount{0};

}  // namespace testsupport

// Replaced for the whole test program; they only count, then do what the library does.
void* operator new(std::size_t size) {
  if (testsupport::countingAllocations.load(std::memory_order_relaxed)) {
    testsupport::allocationCount.fetch_add(1, std::memory_order_relaxed);
  }
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
// GCC takes free() in an operator delete for a mismatch with operator new; here the matching
// operator new above takes its memory from malloc, so free() is the right release.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop
