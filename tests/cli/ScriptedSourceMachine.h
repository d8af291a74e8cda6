/*
 * Answers each query with the current value of a public field, so a test sets up a machine by
 * assigning fields and may change them between calls. Left alone, the machine has no paravirtual
 * clock, perf page or kernel log, each missing with its reason, and its CPUID leaves are all
 * zeros. The time adjustment and the list of clock sources are the two answers present from the
 * start.
 */
#pragma once
// Scripted answers for every source of the counter's rate besides the measurement.

#include <cstdint>
#include <map>
#include <string>

#include "platform/SourceMachine.h"

namespace testing_support {

class ScriptedSourceMachine : public platform::SourceMachine {
 public:
  // CPUID answers by leaf; a leaf not listed answers zeros, like a leaf above the highest.
  std::map<std::uint32_t, platform::CpuidRegisters> Leaves;
  platform::Readout<platform::PvclockScaling> PvclockAnswer =
      platform::Readout<platform::PvclockScaling>::Missing("not a KVM guest");
  platform::Readout<platform::PerfTimeScaling> PerfAnswer =
      platform::Readout<platform::PerfTimeScaling>::Missing("perf events not permitted");
  platform::Readout<std::string> LogAnswer =
      platform::Readout<std::string>::Missing("the kernel log is not readable by this user");
  platform::Readout<platform::KernelTimeAdjustment> AdjustmentAnswer =
      platform::Readout<platform::KernelTimeAdjustment>::Of(Unsynchronized());
  std::string ClockSources = "tsc hpet acpi_pm";

  // The tick equals its nominal length, 10000 microseconds each, so the tick itself shows no
  // adjustment; a test that wants one changes the copy held in AdjustmentAnswer.
  static platform::KernelTimeAdjustment Unsynchronized() {
    platform::KernelTimeAdjustment adjustment;
    adjustment.Synchronized = false;
    adjustment.TickMicroseconds = 10000;
    adjustment.NominalTickMicroseconds = 10000;
    return adjustment;
  }

  platform::CpuidRegisters Cpuid(std::uint32_t leaf) override {
    const auto found = Leaves.find(leaf);
    // Looked up with find, as indexing the map would add the missing leaf to the test's own table.
    return found == Leaves.end() ? platform::CpuidRegisters{} : found->second;
  }
  platform::Readout<platform::PvclockScaling> Pvclock() override { return PvclockAnswer; }
  platform::Readout<platform::PerfTimeScaling> PerfPage() override { return PerfAnswer; }
  platform::Readout<std::string> KernelLog() override { return LogAnswer; }
  platform::Readout<platform::KernelTimeAdjustment> TimeAdjustment() override {
    return AdjustmentAnswer;
  }
  std::string AvailableClockSources() override { return ClockSources; }
};

}  // namespace testing_support
