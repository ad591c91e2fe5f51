#include "tests/support/allocation_counter.h"

#include <cstdint>
#include <cstdlib>
#include <limits>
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
// Replaced for the whole test program, every form that a program may replace, so that whatever
// form a library allocates with (GoogleTest's std::stable_sort takes its buffer with the nothrow
// new, a vector of over-aligned lanes the aligned one) it is counted and released by the matching
// form here: a form left to the library would hand its block to a replaced delete, or one of ours
// to the library's, and AddressSanitizer stops the program for the mismatch.
namespace {

void CountAllocation() {
  if (testsupport::countingAllocations.load(std::memory_order_relaxed)) {
    testsupport::allocationCount.fetch_add(1, std::memory_order_relaxed);
  }
}

// Over-aligned blocks are carved out of a larger malloc block, with the block's own address
// stored just before the aligned one: std::aligned_alloc is missing from the Windows run time,
// and this works for every alignment the language allows on both.
void* AlignedFromMalloc(std::size_t size, std::size_t alignment) {
  if (size > std::numeric_limits<std::size_t>::max() - alignment - sizeof(void*)) return nullptr;
  void* raw = std::malloc(size + alignment + sizeof(void*));
  if (raw == nullptr) return nullptr;
  const auto start = reinterpret_cast<std::uintptr_t>(raw) + sizeof(void*);
  const auto aligned = (start + alignment - 1) & ~(static_cast<std::uintptr_t>(alignment) - 1);
  reinterpret_cast<void**>(aligned)[-1] = raw;
  return reinterpret_cast<void*>(aligned);
}

void FreeAligned(void* p) {
  if (p != nullptr) std::free(static_cast<void**>(p)[-1]);
}

// What the library's operator new does: ask again after each new-handler call, and throw when
// there is none.
void* Allocate(std::size_t size, std::size_t alignment) {
  CountAllocation();
  if (size == 0) size = 1;
  for (;;) {
    void* p = alignment <= __STDCPP_DEFAULT_NEW_ALIGNMENT__ ? std::malloc(size) : AlignedFromMalloc(size, alignment);
    if (p != nullptr) return p;
    std::new_handler handler = std::get_new_handler();
    if (handler == nullptr) throw std::bad_alloc();
    handler();
  }
}

void* AllocateNoThrow(std::size_t size, std::size_t alignment) noexcept {
  try {
    return Allocate(size, alignment);
  } catch (...) {
    return nullptr;
  }
}

void Release(void* p, std::size_t alignment) noexcept {
  if (alignment <= __STDCPP_DEFAULT_NEW_ALIGNMENT__) {
    std::free(p);
  } else {
    FreeAligned(p);
  }
}

constexpr std::size_t kPlain = __STDCPP_DEFAULT_NEW_ALIGNMENT__;

std::size_t Size(std::align_val_t alignment) { return static_cast<std::size_t>(alignment); }

}  // namespace

// GCC takes free() in an operator delete for a mismatch with operator new; here every operator
// new takes its memory from malloc, so free() is the right release.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) { return Allocate(size, kPlain); }
void* operator new[](std::size_t size) { return Allocate(size, kPlain); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return AllocateNoThrow(size, kPlain); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return AllocateNoThrow(size, kPlain); }
void* operator new(std::size_t size, std::align_val_t a) { return Allocate(size, Size(a)); }
void* operator new[](std::size_t size, std::align_val_t a) { return Allocate(size, Size(a)); }
void* operator new(std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
  return AllocateNoThrow(size, Size(a));
}
void* operator new[](std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
  return AllocateNoThrow(size, Size(a));
}

void operator delete(void* p) noexcept { Release(p, kPlain); }
void operator delete[](void* p) noexcept { Release(p, kPlain); }
void operator delete(void* p, std::size_t) noexcept { Release(p, kPlain); }
void operator delete[](void* p, std::size_t) noexcept { Release(p, kPlain); }
void operator delete(void* p, const std::nothrow_t&) noexcept { Release(p, kPlain); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { Release(p, kPlain); }
void operator delete(void* p, std::align_val_t a) noexcept { Release(p, Size(a)); }
void operator delete[](void* p, std::align_val_t a) noexcept { Release(p, Size(a)); }
void operator delete(void* p, std::size_t, std::align_val_t a) noexcept { Release(p, Size(a)); }
void operator delete[](void* p, std::size_t, std::align_val_t a) noexcept { Release(p, Size(a)); }
void operator delete(void* p, std::align_val_t a, const std::nothrow_t&) noexcept { Release(p, Size(a)); }
void operator delete[](void* p, std::align_val_t a, const std::nothrow_t&) noexcept { Release(p, Size(a)); }
#pragma GCC diagnostic pop
#endif
