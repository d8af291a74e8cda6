// The log's arrays cannot be obtained: this test program replaces the array allocation functions
// so that a chosen allocation fails, as it would when memory runs out.

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <string>

#include "tests/support/ScriptedMachine.h"
#include "timebase/Timedateu.h"

namespace {
// 0: never fail; n > 0: the n-th array allocation from now fails.
int failAllocation = 0;
// While recording, every array allocation adds 'n' and every release of an array 'd'.
bool recording = false;
std::string* events = nullptr;

void* Allocate(std::size_t size) {
  if (recording) {
    events->push_back('n');
  }
  if (failAllocation > 0 && --failAllocation == 0) {
    return nullptr;
  }
  return std::malloc(size == 0 ? 1 : size);
}

void Release(void* p) {
  if (recording && p != nullptr) {
    events->push_back('d');
  }
  std::free(p);
}
}  // namespace

void* operator new[](std::size_t size) {
  if (void* p = Allocate(size)) {
    return p;
  }
  throw std::bad_alloc();
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return Allocate(size);
}
void operator delete[](void* p) noexcept {
  Release(p);
}
void operator delete[](void* p, std::size_t) noexcept {
  Release(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
  Release(p);
}

namespace {

using testing_support::ScriptedMachine;

TEST(LogAllocation, EitherArrayFailingLeavesNoArraysAndCapacityZero) {
  for (const int failing : {1, 2}) {  // the values array, then the kinds array
    SCOPED_TRACE(failing);
    ScriptedMachine machine;
    machine.HasCounter = false;
    TimeDate time(machine);
    time.AppendLog(3, 1);
    ASSERT_EQ(time.LogCount, 1);

    failAllocation = failing;
    EXPECT_EQ(time.SetLogCapacity(10), -1);
    failAllocation = 0;
    EXPECT_EQ(time.LogValues, nullptr);
    EXPECT_EQ(time.LogKinds, nullptr);
    EXPECT_EQ(time.LogCapacity, 0);
    EXPECT_EQ(time.LogCount, 1);
    time.AppendLog(3, 2);
    EXPECT_EQ(time.LogCount, 1);
  }  // destruction of a log without arrays
}

TEST(LogAllocation, ANewCapacityReleasesTheOldArraysBeforeObtainingNewOnes) {
  ScriptedMachine machine;
  machine.HasCounter = false;
  TimeDate time(machine);
  std::string seen;
  events = &seen;
  recording = true;
  const std::int32_t result = time.SetLogCapacity(10);
  recording = false;
  EXPECT_EQ(result, 1);
  EXPECT_EQ(seen, "ddnn");
}

TEST(LogAllocation, ConstructionGoesOnWithoutALog) {
  ScriptedMachine machine;
  machine.CycleHz = 1000000000;
  failAllocation = 1;
  TimeDate time(machine);
  failAllocation = 0;
  EXPECT_EQ(time.LogCapacity, 0);
  EXPECT_EQ(time.LogValues, nullptr);
  EXPECT_GT(time.FrequencyCPU, 0.0L);
  EXPECT_EQ(time.EpochJulianDay, 2415020.5L);
}

}  // namespace
