#pragma once
// The fenced counter read on the real machine, with the number of the CPU whose counter it read:
// on x86-64 rdtscp where the processor has it, and otherwise (and on other processors) a fenced
// read followed by the kernel's getcpu.

#include <cstdint>

namespace engine {

// cpu is -1 when neither says.
std::uint64_t ReadCounterWithCpu(int& cpu) noexcept;

}  // namespace engine
