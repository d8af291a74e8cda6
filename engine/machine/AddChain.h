#pragma once
// A load whose length in core clock cycles is known: a chain of integer additions, each of which
// needs the result of the one before. An addition has a latency of one core cycle on x86 and
// aarch64 processors, so a chain of n additions lasts about n core cycles whatever the counter
// does (elsewhere the chain is plain C++ and its length only an estimate). Each processor's part
// of the machine runs it (RealMachine::RunAddBlocks).

#include <cstdint>

namespace engine {

// Additions in one block of the chain; the loop around the blocks runs beside the chain on
// other execution ports and adds no cycles of its own.
inline constexpr std::uint64_t kAdditionsPerBlock = 100;

// The chain in assembly, over the variable blocks (at least 1), for a processor's own two
// instructions: addition, which adds %[step] to %[sum] register to register (some cores fold
// "add register, immediate" chains at renaming and would run them faster than one addition per
// cycle), and countDown, which takes one from %[blocks] and branches back to 1 while it is not 0.
#define ENGINE_RUN_ADD_CHAIN(addition, countDown)                                         \
  do {                                                                                    \
    std::uint64_t sum = 0;                                                                \
    const std::uint64_t step = 1;                                                         \
    asm volatile("1:\n\t.rept %c[perBlock]\n\t" addition "\n\t.endr\n\t" countDown "\n\t" \
                 : [sum] "+r"(sum), [blocks] "+r"(blocks)                                 \
                 : [step] "r"(step), [perBlock] "i"(kAdditionsPerBlock)                   \
                 : "cc");                                                                 \
  } while (false)

}  // namespace engine
