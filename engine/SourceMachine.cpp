/*
 * Answers the questions of SourceMachine from the running system: CPUID by the instruction itself,
 * the list of clock sources from sysfs, and the others by handing the call to the engine's reader
 * functions.
 */
#include "engine/SourceMachine.h"

#include <cpuid.h>

#include <fstream>

#include "engine/BootLog.h"

namespace engine {

CpuidRegisters SystemSourceMachine::Cpuid(std::uint32_t leaf) {
  CpuidRegisters r;
  __cpuid_count(leaf, 0, r.Eax, r.Ebx, r.Ecx, r.Edx);
  return r;
}

Readout<PvclockScaling> SystemSourceMachine::Pvclock() {
  return ReadVdsoPvclockScaling();
}

Readout<PerfTimeScaling> SystemSourceMachine::PerfPage() {
  return ReadPerfTimeScaling();
}

Readout<std::string> SystemSourceMachine::KernelLog() {
  return ReadKernelLog();
}

Readout<KernelTimeAdjustment> SystemSourceMachine::TimeAdjustment() {
  return ReadKernelTimeAdjustment();
}

std::string SystemSourceMachine::AvailableClockSources() {
  std::ifstream file("/sys/devices/system/clocksource/clocksource0/available_clocksource");
  std::string line;
  // If the file cannot be opened, the line stays empty and the loop below does not run.
  std::getline(file, line);
  while (!line.empty() && line.back() == ' ') {
    line.pop_back();  // the kernel ends the list with a space
  }
  return line;
}

}  // namespace engine
