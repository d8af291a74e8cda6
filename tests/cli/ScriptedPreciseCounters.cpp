/*
 * Simulates time that moves only when something is read: both kinds of read return a value taken
 * from NowNanoseconds and then advance it. The counter reads are counted, and from that count and
 * the kind of the last read a clock read works out which bracket it belongs to and which stalls
 * apply. Pinning only records what was asked.
 */
#include "tests/cli/ScriptedPreciseCounters.h"

#include <algorithm>

namespace testing_support {

std::uint64_t ScriptedPreciseCounters::CounterAt(std::int64_t nanoseconds) const {
  return CounterOrigin + static_cast<std::uint64_t>(nanoseconds) * CyclesPerNanosecond;
}

std::uint64_t ScriptedPreciseCounters::ReadFencedCounter() {
  const std::uint64_t reading = CounterAt(NowNanoseconds);
  NowNanoseconds += ReadNanoseconds;
  lastReadWasCounter_ = true;
  ++counterReads_;
  return reading;
}

std::int64_t ScriptedPreciseCounters::ReadClockNanoseconds() {
  // The index from 0 of the latest counter read; an even one opens a bracket. After five counter
  // reads it is 4, so this clock read belongs to bracket 2. A second clock read in a row belongs
  // to none and is not stalled.
  const int opening = counterReads_ - 1;
  const bool inBracket = lastReadWasCounter_ && opening % 2 == 0;
  if (inBracket) {
    const auto stall = StalledBrackets.find(opening / 2);
    if (stall != StalledBrackets.end()) {
      NowNanoseconds += stall->second;
    }
    if (StallFromBracket >= 0 && opening / 2 >= StallFromBracket) {
      NowNanoseconds += StallFromNanoseconds;
    }
  }
  lastReadWasCounter_ = false;
  // Only the reading is capped; NowNanoseconds runs on, and the counter with it.
  const std::int64_t reading = std::min(NowNanoseconds, ClockStopsAtNanoseconds);
  NowNanoseconds += ReadNanoseconds;
  if (inBracket) {
    const auto after = StalledAfterClock.find(opening / 2);
    if (after != StalledAfterClock.end()) {
      NowNanoseconds += after->second;
    }
  }
  return reading;
}

int ScriptedPreciseCounters::PinToCurrentCpu() {
  ++PinCalls;
  Pinned = CpuToPin >= 0;
  return CpuToPin;
}

void ScriptedPreciseCounters::RestoreAffinity() {
  ++RestoreCalls;
  Pinned = false;
}

}  // namespace testing_support
