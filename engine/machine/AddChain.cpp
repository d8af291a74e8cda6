#include "engine/machine/AddChain.h"

namespace engine {

void RunDependentAdds(std::uint64_t blocks) {
  std::uint64_t sum = 0;
  std::uint64_t step = 1;
  // Register to register: some cores fold "add register, immediate" chains at renaming and
  // would run them faster than one addition per cycle.
#if defined(__x86_64__)
  asm volatile(
      "1:\n\t"
      ".rept %c[perBlock]\n\t"
      "add %[step], %[sum]\n\t"
      ".endr\n\t"
      "dec %[blocks]\n\t"
      "jnz 1b\n\t"
      : [sum] "+r"(sum), [blocks] "+r"(blocks)
      : [step] "r"(step), [perBlock] "i"(kAdditionsPerBlock)
      : "cc");
#elif defined(__aarch64__)
  asm volatile(
      "1:\n\t"
      ".rept %c[perBlock]\n\t"
      "add %[sum], %[sum], %[step]\n\t"
      ".endr\n\t"
      "subs %[blocks], %[blocks], #1\n\t"
      "b.ne 1b\n\t"
      : [sum] "+r"(sum), [blocks] "+r"(blocks)
      : [step] "r"(step), [perBlock] "i"(kAdditionsPerBlock)
      : "cc");
#else
  // No chain in assembly here: the compiler keeps each volatile addition, but the loads and
  // stores around them make a block last more cycles than it has additions, so what is measured
  // with it is an estimate.
  volatile std::uint64_t chain = sum;
  for (; blocks > 0; --blocks) {
    for (std::uint64_t i = 0; i < kAdditionsPerBlock; ++i) {
      chain = chain + step;
    }
  }
#endif
}

}  // namespace engine
