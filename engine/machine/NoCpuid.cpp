// The real machine's processor where it has no CPUID (every processor but x86-64's): its counter
// is always there, the CPU's number is the system's, and every leaf answers zeros, which every
// reader takes as a leaf not reported.

#include "engine/machine/ReadThenCpu.h"
#include "engine/machine/RealMachine.h"

namespace engine {

std::uint64_t RealMachine::ReadFencedCounterWithCpu(int& cpu) {
  return ReadFencedCounterThenCpu(*this, cpu);
}

bool RealMachine::HasCounter() {
  return true;
}

CpuidRegisters RealMachine::Cpuid(std::uint32_t) {
  return {};
}

}  // namespace engine
