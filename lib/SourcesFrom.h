#pragma once
// The sources of the rate read from any machine, so that tests can script it; ReadRateSources
// passes the real one.

#include <string>
#include <vector>

#include "cpufreq/RateSources.h"
#include "platform/ClockContext.h"
#include "platform/Readout.h"
#include "platform/SourceMachine.h"

namespace cpufreq::detail {

// Throws only when memory runs out.
std::vector<RateSource> ReadSourcesFrom(platform::SourceMachine& machine,
                                        const platform::ClockContext& context,
                                        const platform::Readout<std::string>& kernelLog);

}  // namespace cpufreq::detail
