#pragma once
// The fenced counter read on the real machine, with the number of the CPU whose counter it read
// (cpufreq::CounterClock::ReadFencedWithCpu's contract).

#include <cstdint>

namespace engine {

// cpu is -1 when the system does not say.
std::uint64_t ReadCounterWithCpu(int& cpu) noexcept;

// The system's number for the CPU the calling thread runs on now (Linux's getcpu, Windows'
// processor number counted across its groups); -1 when it does not say. One per system.
int SystemCurrentCpu() noexcept;

}  // namespace engine
