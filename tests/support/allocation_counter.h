#pragma once
// Counts the allocations made through the global operator new, every form of it (plain, array,
// nothrow, aligned), on every thread. A test program that lists allocation_counter.cpp among its
// sources replaces operator new and delete for the whole program (under ThreadSanitizer it
// counts through the sanitizer allocator's hooks instead, and malloc's blocks with operator
// new's); counting is off except inside AllocationsOf.

#include <atomic>

namespace testsupport {

extern std::atomic<bool> countingAllocations;
extern std::atomic<long> allocationCount;

/// The allocations made while f runs.
template <class F>
long AllocationsOf(F&& f) {
  allocationCount = 0;
  countingAllocations = true;
  f();
  countingAllocations = false;
  return allocationCount.load();
}

}  // namespace testsupport
