#include "bench/KernelConversion.h"

#include <cstdint>
#include <sstream>

#include "engine/PerfTimePage.h"
#include "engine/PvclockPage.h"
#include "engine/SourceReading.h"

namespace bench {

namespace {

// Bit 0 of the pvclock record's flags: the hypervisor declares the counter stable across CPUs.
constexpr std::uint8_t kStableCounterFlag = 1;

KernelConversion ReadPvclock() {
  const engine::Readout<engine::PvclockScaling> read = engine::ReadVdsoPvclockScaling();
  if (!read.Value) {
    return {std::nullopt, "kvm-clock page: " + read.Reason};
  }
  std::ostringstream source;
  source << "kvm-clock page: 1e9 * 2^32 / " << read.Value->Mul << " * 2^"
         << -static_cast<int>(read.Value->Shift);
  if ((read.Value->Flags & kStableCounterFlag) != 0) {
    source << ", counter marked stable";
  }
  return {engine::PvclockRateHz(*read.Value), source.str()};
}

KernelConversion ReadPerfTimeConversion() {
  const engine::Readout<engine::PerfTimeScaling> read = engine::ReadPerfTimeScaling();
  if (!read.Value) {
    return {std::nullopt, "perf_event page: " + read.Reason};
  }
  std::ostringstream source;
  source << "perf_event page: 1e9 * 2^" << read.Value->Shift << " / " << read.Value->Mult;
  return {engine::PerfRateHz(*read.Value), source.str()};
}

}  // namespace

KernelConversion ReadKernelConversion(const std::string& clockSource) {
  if (clockSource == "kvm-clock") {
    return ReadPvclock();
  }
  if (clockSource == "tsc") {
    return ReadPerfTimeConversion();
  }
  return {std::nullopt, "clock source " + clockSource + " is not built on the counter"};
}

}  // namespace bench
