// The real machine on a processor whose counter the library does not read: the clock stands in
// for one (tscrate::CounterClock::Read), it declares no rate, and the add chain is plain C++
// (CPUID: NoCpuid.cpp).

#include "engine/machine/AddChain.h"
#include "engine/machine/RealMachine.h"

namespace engine {

CounterKind RealMachine::Counter() {
  return CounterKind::None;
}

double RealMachine::DeclaredCounterHz() {
  return 0;
}

// The compiler keeps each volatile addition, but the loads and stores around them make a block
// last more cycles than it has additions, so what is measured with it is an estimate.
void RealMachine::RunAddBlocks(std::uint64_t blocks) {
  const std::uint64_t step = 1;
  volatile std::uint64_t chain = 0;
  for (; blocks > 0; --blocks) {
    for (std::uint64_t i = 0; i < kAdditionsPerBlock; ++i) {
      chain = chain + step;
    }
  }
}

}  // namespace engine
