#pragma once
// The fenced counter read on the real machine, with the number of the CPU whose counter it read
// (cpufreq::CounterClock::ReadFencedWithCpu's contract).

#include <cstdint>

namespace engine {

// cpu is -1 when the system does not say.
std::uint64_t ReadCounterWithCpu(int& cpu) noexcept;

}  // namespace engine
