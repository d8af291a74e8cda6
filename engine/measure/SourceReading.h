#pragma once
// Every figure the machine gives for the counter's rate besides the measurement, each with its
// resolution, or the reason it cannot be read here.

#include <string>
#include <vector>

#include "tscrate/ClockContext.h"
#include "tscrate/RateSources.h"
#include "engine/base/Readout.h"
#include "engine/machine/Host.h"

namespace engine {

// Reads every source, in the order tscrate::ReadRateSources promises; a source that cannot be
// read is in the list with its reason.
std::vector<tscrate::RateSource> ReadSources(Host& host, const tscrate::ClockContext& context,
                                             const Readout<std::string>& kernelLog);

// One line when the kernel clock does not scale the counter at all (hpet, acpi_pm, ...), so no
// source is its conversion, and on Windows, whose performance counter's conversion is not
// published; empty otherwise.
std::string ClockScalingNote(Host& host, const tscrate::ClockContext& context);

}  // namespace engine
