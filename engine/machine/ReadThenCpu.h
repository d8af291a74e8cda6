#pragma once
// The fenced counter read with the CPU's number where the processor cannot give both at once.

#include <cstdint>

#include "tscrate/CounterClock.h"
#include "engine/machine/RealMachine.h"

namespace engine {

// The fenced read and then the system's number for the CPU: a thread moved between the two goes
// unseen.
inline std::uint64_t ReadFencedCounterThenCpu(RealMachine& machine, int& cpu) {
  const std::uint64_t count = tscrate::CounterClock::ReadFenced();
  cpu = machine.CurrentCpu();
  return count;
}

}  // namespace engine
