// The precise measurement's memory does not grow with its wait: this test program replaces the
// allocation functions and counts what a measurement over the longest wait asks for.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <new>

#include "engine/measure/RateMeasurement.h"
#include "tests/engine/ScriptedHost.h"

namespace {
bool counting = false;
int allocations = 0;

void* Allocate(std::size_t size) {
  if (counting) {
    ++allocations;
  }
  if (void* p = std::malloc(size == 0 ? 1 : size)) {
    return p;
  }
  throw std::bad_alloc();
}
}  // namespace

void* operator new(std::size_t size) {
  return Allocate(size);
}
void* operator new[](std::size_t size) {
  return Allocate(size);
}
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}
void operator delete[](void* p) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
  std::free(p);
}

namespace {

TEST(RateMeasurementMemory, TheLongestWaitAllocatesNoMoreThanTheShortestAndKeepsItsRate) {
  // Holding the thread on its CPU allocates the list of its CPUs; the wait itself nothing.
  testing_support::ScriptedHost shortest;
  counting = true;
  engine::MeasureRate(shortest, 1.0e-6L);
  counting = false;
  const int pinningAllocations = allocations;
  allocations = 0;

  testing_support::ScriptedHost counters;
  // A read of one simulated second: the longest wait in a third of a million brackets.
  counters.ReadNanoseconds = 1'000'000'000;
  counting = true;
  const engine::MeasuredRate result =
      engine::MeasureRate(counters, engine::kLongestPreciseWaitSeconds);
  counting = false;

  EXPECT_EQ(allocations, pinningAllocations);
  EXPECT_LE(std::abs(result.FrequencyHz - 3.0e9L),
            3.0e9L * std::numeric_limits<long double>::epsilon() * 4);
  EXPECT_EQ(result.SamplesRejected, 0);
  EXPECT_GE(counters.NowNanoseconds, 1'000'000'000'000'000);
}

}  // namespace
