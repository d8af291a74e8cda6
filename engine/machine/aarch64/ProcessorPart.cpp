// The real machine's processor on aarch64: the generic timer's virtual count, the rate the
// processor declares for it, and the add chain in assembly (CPUID: NoCpuid.cpp).

#include "engine/machine/AddChain.h"
#include "engine/machine/RealMachine.h"

namespace engine {

CounterKind RealMachine::Counter() {
  return CounterKind::GenericTimer;
}

double RealMachine::DeclaredCounterHz() {
  std::uint64_t hz = 0;
  asm volatile("mrs %0, cntfrq_el0" : "=r"(hz));
  return static_cast<double>(hz);
}

void RealMachine::RunAddBlocks(std::uint64_t blocks) {
  ENGINE_RUN_ADD_CHAIN("add %[sum], %[sum], %[step]", "subs %[blocks], %[blocks], #1\n\tb.ne 1b");
}

}  // namespace engine
