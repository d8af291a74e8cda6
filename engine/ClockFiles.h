#pragma once
// What the machine says about the clocks a measurement depends on: the kernel's clock source,
// what the processor declares about its time-stamp counter, and the kernel's own frequency
// figure. Built once, read-only afterwards.

#include <optional>
#include <string>

namespace engine {

// The two processor declarations that decide how a counter rate is to be read.
struct CpuDeclarations {
  // CPUID leaf 0x80000007, EDX bit 8: the counter runs at one rate in every power state.
  bool InvariantCounter = false;
  // CPUID leaf 1, ECX bit 31: a hypervisor runs this system.
  bool Hypervisor = false;
};

class Host;

// Asks the processor with CPUID.
CpuDeclarations ReadCpuDeclarations(Host& host);

struct ClockContext {
  // current_clocksource of the kernel ("tsc", "kvm-clock", "hpet", ...); empty when unreadable.
  std::string ClockSource;
  CpuDeclarations Cpu;
  // The kernel's frequency figure in Hz, and which file and field it came from.
  std::optional<long double> KernelFrequencyHz;
  std::string KernelFrequencySource;
};

// Reads the kernel's files below root ("/" on a real system; a folder of fixture files in
// tests). Files that are missing or unreadable leave their fields empty; nothing throws.
ClockContext ReadClockContext(const std::string& root, const CpuDeclarations& cpu);

// current_clocksource alone, below root; empty when unreadable. Quick where the whole context is
// not: the kernel's figure may come from /proc/cpuinfo, whose frequency lines the kernel samples
// on each read (milliseconds on some machines).
std::string ReadClockSource(const std::string& root);

// Whether the kernel's clock source is itself computed from the time-stamp counter, so that a
// measurement against it mostly returns the kernel's own calibration of the counter.
bool ClockSourceFollowsCounter(const std::string& clockSource);

}  // namespace engine
