#pragma once
// Everything the machine says about the counter's rate besides the measurement: the kernel
// clock's scaling of the counter (pvclock page, perf page), the processor's CPUID answers, the
// kernel log and the kernel's clock discipline. The program reads the real machine; tests pass
// scripted answers.

#include <cstdint>
#include <optional>
#include <string>

#include "engine/PerfTimePage.h"
#include "engine/PvclockPage.h"
#include "engine/Readout.h"
#include "engine/TimeAdjustment.h"

namespace engine {

struct CpuidRegisters {
  std::uint32_t Eax = 0;
  std::uint32_t Ebx = 0;
  std::uint32_t Ecx = 0;
  std::uint32_t Edx = 0;
};

class SourceMachine {
 public:
  virtual ~SourceMachine() = default;
  // CPUID with the leaf in EAX and 0 in ECX, unchecked: the caller asks leaf 0 (or 0x40000000)
  // for the highest leaf of the range first.
  virtual CpuidRegisters Cpuid(std::uint32_t leaf) = 0;
  virtual Readout<PvclockScaling> Pvclock() = 0;
  virtual Readout<PerfTimeScaling> PerfPage() = 0;
  virtual Readout<std::string> KernelLog() = 0;
  virtual Readout<KernelTimeAdjustment> TimeAdjustment() = 0;
  // The kernel's available_clocksource list, or empty when unreadable.
  virtual std::string AvailableClockSources() = 0;
};

class SystemSourceMachine : public SourceMachine {
 public:
  CpuidRegisters Cpuid(std::uint32_t leaf) override;
  Readout<PvclockScaling> Pvclock() override;
  Readout<PerfTimeScaling> PerfPage() override;
  Readout<std::string> KernelLog() override;
  Readout<KernelTimeAdjustment> TimeAdjustment() override;
  std::string AvailableClockSources() override;
};

}  // namespace engine
