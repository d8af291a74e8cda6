#pragma once
// Precise counters for tests: a simulated clock in whole nanoseconds with a counter running a
// whole number of cycles per nanosecond, so every reading lies on one exact straight line until
// a test disturbs a bracket.

#include <cstdint>
#include <map>

#include "platform/PreciseCounters.h"

namespace testing_support {

class ScriptedPreciseCounters : public platform::PreciseCounters {
 public:
  std::uint64_t CyclesPerNanosecond = 3;  // a counter of 3 GHz
  std::uint64_t CounterOrigin = 1000000;
  std::int64_t NowNanoseconds = 0;
  // Every read, of either kind, takes this long; a reading is taken at the start of its read.
  std::int64_t ReadNanoseconds = 10;
  // Brackets, numbered from 0, whose clock read stalls for the given nanoseconds before taking
  // its value, as if interrupted. A bracket is a counter read, a clock read, a counter read,
  // so bracket b's clock read is the one right after counter read 2b.
  std::map<int, std::int64_t> StalledBrackets;
  // Brackets whose closing counter read waits the given nanoseconds after the clock read: with
  // a stall of the same length before the clock read, the read sits at the bracket's middle.
  std::map<int, std::int64_t> StalledAfterClock;
  // Brackets from this one on (numbered as above) stall their clock read by StallFromNanoseconds.
  int StallFromBracket = -1;
  std::int64_t StallFromNanoseconds = 0;
  // The clock's readings go no further than this, as if it had stopped; the counter runs on.
  std::int64_t ClockStopsAtNanoseconds = INT64_MAX;

  int CpuToPin = 1;  // what pinning answers; -1 makes it fail
  int PinCalls = 0;
  int RestoreCalls = 0;
  bool Pinned = false;

  std::uint64_t ReadFencedCounter() override;
  std::int64_t ReadClockNanoseconds() override;
  int PinToCurrentCpu() override;
  void RestoreAffinity() override;

  // The counter's reading at a simulated time.
  std::uint64_t CounterAt(std::int64_t nanoseconds) const;

 private:
  bool lastReadWasCounter_ = false;
  int counterReads_ = 0;
};

}  // namespace testing_support
