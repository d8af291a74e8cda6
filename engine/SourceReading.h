#pragma once
// Every figure the machine gives for the counter's rate besides the measurement, each with its
// resolution, or the reason it cannot be read here; and how far each lies from the measurement.

#include <optional>
#include <string>
#include <vector>

#include "engine/ClockContext.h"
#include "engine/Readout.h"
#include "engine/SourceMachine.h"

namespace engine {

struct RateSource {
  std::string Key;          // a stable name for JSON and metrics labels ("pvclock", "cpuid_15")
  std::string Name;         // the table's first column
  std::string Description;  // what the figure is
  std::optional<long double> Hz;
  // The step of the figure's last digit or of its integer scaling, in Hz: the figure can lie
  // this far from the rate it stands for from its format alone.
  long double ResolutionHz = 0;
  std::string Unavailable;  // why Hz is empty
  // Whether this is the kernel clock's own conversion of the counter, the one the measurement
  // against that clock repeats.
  bool ClockScaling = false;
};

struct SourceComparison {
  long double Ppm = 0;  // (source - measured) / measured in millionths
  bool Agrees = false;  // within the source's resolution plus the measurement's uncertainty
};

// The kernel clock's rate from the pvclock scaling: 1e9 * 2^32 / mul, scaled by 2^-shift.
long double PvclockRateHz(const engine::PvclockScaling& scaling);
// The sched clock's rate from the perf page: 1e9 * 2^shift / mult.
long double PerfRateHz(const engine::PerfTimeScaling& scaling);

// Reads every source. kernelLog is read once by the caller, which also needs it elsewhere.
std::vector<RateSource> ReadRateSources(engine::SourceMachine& machine,
                                        const engine::ClockContext& context,
                                        const engine::Readout<std::string>& kernelLog);

// One line when the kernel clock does not scale the counter at all (hpet, acpi_pm, ...), so no
// source is its conversion; empty otherwise.
std::string ClockScalingNote(const engine::ClockContext& context);

// Empty when the source has no figure. Agrees: the two lie within the source's resolution plus
// measurementUncertaintyHz of each other.
std::optional<SourceComparison> Compare(const RateSource& source, long double measuredHz,
                                        long double measurementUncertaintyHz);

}  // namespace engine
