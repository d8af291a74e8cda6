#pragma once
// libcpufreq's calls as the terminal program takes them, run by the library's own code on
// scripted machines: the precise measurement on scripted counters, and the sources read from a
// scripted machine under the clock context the test gives.

#include <functional>

#include "cli/RateLibrary.h"
#include "engine/ClockContext.h"
#include "engine/PreciseCounters.h"
#include "engine/SourceMachine.h"

namespace testing_support {

// Without a source machine the library finds no sources at all.
cli::RateLibrary ScriptedRateLibrary(engine::PreciseCounters& counters,
                                     engine::SourceMachine* sources,
                                     std::function<engine::ClockContext()> context);

}  // namespace testing_support
