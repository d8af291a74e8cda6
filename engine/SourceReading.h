#pragma once
// Every figure the machine gives for the counter's rate besides the measurement, each with its
// resolution, or the reason it cannot be read here.

#include <string>
#include <vector>

#include "cpufreq/RateSources.h"
#include "engine/ClockFiles.h"
#include "engine/Host.h"
#include "engine/Readout.h"

namespace engine {

// The kernel clock's rate from the pvclock scaling: 1e9 * 2^32 / mul, scaled by 2^-shift.
long double PvclockRateHz(const PvclockScaling& scaling);
// The sched clock's rate from the perf page: 1e9 * 2^shift / mult.
long double PerfRateHz(const PerfTimeScaling& scaling);

// Reads every source, in the order cpufreq::ReadRateSources promises; a source that cannot be
// read is in the list with its reason.
std::vector<cpufreq::RateSource> ReadSources(Host& host, const ClockContext& context,
                                             const Readout<std::string>& kernelLog);

// One line when the kernel clock does not scale the counter at all (hpet, acpi_pm, ...), so no
// source is its conversion; empty otherwise.
std::string ClockScalingNote(const ClockContext& context);

}  // namespace engine
