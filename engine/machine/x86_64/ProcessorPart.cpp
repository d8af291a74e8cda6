// The real machine's processor on x86-64: the time-stamp counter, with the CPU's number from
// rdtscp where it can be trusted, CPUID, and the add chain in assembly.

#include <cpuid.h>

#include "tscrate/CounterClock.h"
#include "engine/machine/AddChain.h"
#include "engine/machine/ReadThenCpu.h"
#include "engine/machine/RealMachine.h"

namespace engine {

namespace {

constexpr int kAuxCheckAttempts = 3;

bool HasRdtscp(RealMachine& machine) {
  return machine.Cpuid(kExtendedRange).Eax >= kExtendedFeatureLeaf &&
         (machine.Cpuid(kExtendedFeatureLeaf).Edx & kRdtscpBit) != 0;
}

// Whether rdtscp names the CPU as the system does. Linux writes each CPU's number into its
// IA32_TSC_AUX, but under some hypervisors the guest's rdtscp reads a value of the host's (seen on
// a 2-CPU guest: 243 on CPU 0 and 277 on CPU 1), which would make every measurement look moved.
// Compared with the system's number on a CPU the thread stayed on for the whole comparison.
bool AuxNamesTheCpu(RealMachine& machine) {
  for (int attempt = 0; attempt < kAuxCheckAttempts; ++attempt) {
    const int before = machine.CurrentCpu();
    unsigned int aux = 0;
    __builtin_ia32_rdtscp(&aux);
    if (before >= 0 && machine.CurrentCpu() == before) {
      return static_cast<int>(aux & tscrate::CounterClock::kCpuBitsOfTscAux) == before;
    }
  }
  return false;
}

}  // namespace

// One instruction (rdtscp; lfence) where it names the CPU; otherwise the fenced read and then the
// system's number for the CPU, so that a thread moved between the two goes unseen.
std::uint64_t RealMachine::ReadFencedCounterWithCpu(int& cpu) {
  static const bool oneInstruction = HasRdtscp(*this) && AuxNamesTheCpu(*this);
  if (oneInstruction) {
    unsigned int aux = 0;
    const std::uint64_t count = __builtin_ia32_rdtscp(&aux);
    __builtin_ia32_lfence();
    cpu = static_cast<int>(aux & tscrate::CounterClock::kCpuBitsOfTscAux);
    return count;
  }
  return ReadFencedCounterThenCpu(*this, cpu);
}

CounterKind RealMachine::Counter() {
  return CounterKind::TimeStampCounter;
}

// CPUID leaf 1 sets EDX bit 4 when the processor has a time-stamp counter.
bool RealMachine::HasCounter() {
  return (Cpuid(kFeatureLeaf).Edx & kTimeStampCounterBit) != 0;
}

// The time-stamp counter's rate is declared, if at all, in CPUID leaves, read elsewhere.
double RealMachine::DeclaredCounterHz() {
  return 0;
}

CpuidRegisters RealMachine::Cpuid(std::uint32_t leaf) {
  CpuidRegisters r;
  __cpuid_count(leaf, 0, r.Eax, r.Ebx, r.Ecx, r.Edx);
  return r;
}

void RealMachine::RunAddBlocks(std::uint64_t blocks) {
  ENGINE_RUN_ADD_CHAIN("add %[step], %[sum]", "dec %[blocks]\n\tjnz 1b");
}

}  // namespace engine
