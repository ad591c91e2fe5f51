#include "tests/support/allocation_counter.h"

#include <cstdlib>
#include <new>

namespace testsupport {

std::atomic<bool> countingAllocations{false};
std::atomic<long> allocationCount{0};

}  // namespace testsupport

#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define VORNEL_COUNT_THROUGH_SANITIZER_HOOKS 1
#endif
#endif

#ifdef VORNEL_COUNT_THROUGH_SANITIZER_HOOKS
// clang links ThreadSanitizer's run time statically, and that run time defines the global
// operator new itself (its allocator must see every block to track races on it), so a second
// definition here cannot link. Its allocator calls the hooks below for every block it hands
// out, operator new's and malloc's alike, on every thread: malloc is counted too, which only
// makes the count stricter.
#include <sanitizer/allocator_interface.h>

namespace {

void CountAllocation(const volatile void*, std::size_t) {
  if (testsupport::countingAllocations.load(std::memory_order_relaxed)) {
    testsupport::allocationCount.fetch_add(1, std::memory_order_relaxed);
  }
}

void IgnoreRelease(const volatile void*) {}

// Before main, so before any thread starts, as the run time asks. Should it fail, the tests
// that the counter counts at all fail.
[[maybe_unused]] const int installedHooks = __sanitizer_install_malloc_and_free_hooks(CountAllocation, IgnoreRelease);

}  // namespace

#else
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
#endif
