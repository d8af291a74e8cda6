#pragma once
// The sources of the rate read from any machine, so that tests can script it; ReadRateSources
// passes the real one.

#include <string>
#include <vector>

#include "cpufreq/RateSources.h"
#include "engine/ClockContext.h"
#include "engine/Readout.h"
#include "engine/SourceMachine.h"

namespace cpufreq::detail {

// Throws only when memory runs out.
std::vector<RateSource> ReadSourcesFrom(engine::SourceMachine& machine,
                                        const engine::ClockContext& context,
                                        const engine::Readout<std::string>& kernelLog);

}  // namespace cpufreq::detail
