#pragma once
// Counts the allocations made through the global operator new, on every thread. A test program
// that lists allocation_counter.cpp among its sources replaces operator new for the whole
// program; counting is off except inside AllocationsOf.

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
