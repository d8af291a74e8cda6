#pragma once
// libcpufreq's calls as the terminal program takes them, run by the library's own code on
// scripted machines: the precise measurement on scripted counters, and the sources read from a
// scripted machine under the clock context the test gives.

#include <functional>

#include "cli/RateLibrary.h"
#include "platform/ClockContext.h"
#include "platform/PreciseCounters.h"
#include "platform/SourceMachine.h"

namespace testing_support {

// Without a source machine the library finds no sources at all.
cli::RateLibrary ScriptedRateLibrary(platform::PreciseCounters& counters,
                                     platform::SourceMachine* sources,
                                     std::function<platform::ClockContext()> context);

}  // namespace testing_support
