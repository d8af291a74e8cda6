#include "engine/AddChain.h"

namespace engine {

void RunDependentAdds(std::uint64_t blocks) {
  std::uint64_t sum = 0;
  std::uint64_t step = 1;
  // Register to register: some cores fold "add register, immediate" chains at renaming and
  // would run them faster than one addition per cycle.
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
}

}  // namespace engine
