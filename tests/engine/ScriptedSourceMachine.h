/*
 * Answers queries about the counter's rate from plain fields that a test sets before the code
 * under test asks. A freshly made one has no CPUID leaves, pvclock scaling, perf page or kernel
 * log to offer; the time adjustment and the list of clock sources are what it does answer.
 */
#pragma once
// Scripted answers for every source of the counter's rate besides the measurement.

#include <cstdint>
#include <map>
#include <string>

#include "engine/SourceMachine.h"

namespace testing_support {

class ScriptedSourceMachine : public engine::SourceMachine {
 public:
  // CPUID answers by leaf; a leaf not listed answers zeros, like a leaf above the highest.
  std::map<std::uint32_t, engine::CpuidRegisters> Leaves;
  engine::Readout<engine::PvclockScaling> PvclockAnswer =
      engine::Readout<engine::PvclockScaling>::Missing("not a KVM guest");
  engine::Readout<engine::PerfTimeScaling> PerfAnswer =
      engine::Readout<engine::PerfTimeScaling>::Missing("perf events not permitted");
  engine::Readout<std::string> LogAnswer =
      engine::Readout<std::string>::Missing("the kernel log is not readable by this user");
  engine::Readout<engine::KernelTimeAdjustment> AdjustmentAnswer =
      engine::Readout<engine::KernelTimeAdjustment>::Of(Unsynchronized());
  std::string ClockSources = "tsc hpet acpi_pm";

  static engine::KernelTimeAdjustment Unsynchronized() {
    engine::KernelTimeAdjustment adjustment;
    adjustment.Synchronized = false;
    // The tick equals its nominal length, so it shows no correction of the clock's speed.
    adjustment.TickMicroseconds = 10000;
    adjustment.NominalTickMicroseconds = 10000;
    return adjustment;
  }

  engine::CpuidRegisters Cpuid(std::uint32_t leaf) override {
    // Using find leaves the map as the test set it, where operator[] would add the leaf. Leaf 1
    // has no default of its own here, unlike in ScriptedHost.
    const auto found = Leaves.find(leaf);
    return found == Leaves.end() ? engine::CpuidRegisters{} : found->second;
  }
  engine::Readout<engine::PvclockScaling> Pvclock() override { return PvclockAnswer; }
  engine::Readout<engine::PerfTimeScaling> PerfPage() override { return PerfAnswer; }
  engine::Readout<std::string> KernelLog() override { return LogAnswer; }
  engine::Readout<engine::KernelTimeAdjustment> TimeAdjustment() override {
    return AdjustmentAnswer;
  }
  std::string AvailableClockSources() override { return ClockSources; }
};

}  // namespace testing_support
