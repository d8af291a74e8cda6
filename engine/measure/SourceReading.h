#pragma once
// Every figure the machine gives for the counter's rate besides the measurement, each with its
// resolution, or the reason it cannot be read here.

#include <string>
#include <vector>

#include "cpufreq/ClockContext.h"
#include "cpufreq/RateSources.h"
#include "engine/base/Readout.h"
#include "engine/machine/Host.h"

namespace engine {

// Reads every source, in the order cpufreq::ReadRateSources promises; a source that cannot be
// read is in the list with its reason.
std::vector<cpufreq::RateSource> ReadSources(Host& host, const cpufreq::ClockContext& context,
                                             const Readout<std::string>& kernelLog);

// One line when the kernel clock does not scale the counter at all (hpet, acpi_pm, ...), so no
// source is its conversion, and on Windows, whose performance counter's conversion is not
// published; empty otherwise.
std::string ClockScalingNote(Host& host, const cpufreq::ClockContext& context);

}  // namespace engine
