#pragma once
// A load whose length in core clock cycles is known: a chain of integer additions, each of which
// needs the result of the one before. An addition has a latency of one core cycle on x86 and
// aarch64 processors, so a chain of n additions lasts about n core cycles whatever the counter
// does (elsewhere the chain is plain C++ and its length only an estimate).

#include <cstdint>

namespace engine {

// Additions in one block of the chain; the loop around the blocks runs beside the chain on
// other execution ports and adds no cycles of its own.
inline constexpr std::uint64_t kAdditionsPerBlock = 100;

// Runs blocks * kAdditionsPerBlock dependent additions. blocks must be at least 1.
void RunDependentAdds(std::uint64_t blocks);

}  // namespace engine
