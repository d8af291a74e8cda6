#include "tests/cli/ScriptedRateLibrary.h"

#include <utility>

#include "lib/MeasureOn.h"
#include "lib/SourcesFrom.h"
#include "timebase/RateSources.h"

namespace testing_support {

cli::RateLibrary ScriptedRateLibrary(platform::PreciseCounters& counters,
                                     platform::SourceMachine* sources,
                                     std::function<platform::ClockContext()> context) {
  return cli::RateLibrary{
      [&counters](std::chrono::nanoseconds wait, const cpufreq::MeasureSettings& settings) {
        return cpufreq::detail::MeasureOn(counters, wait, settings);
      },
      [sources, context] {
        return sources == nullptr
                   ? std::vector<cpufreq::RateSource>{}
                   : cpufreq::detail::ReadSourcesFrom(*sources, context(), sources->KernelLog());
      },
      [context] { return timebase::ClockScalingNote(context()); },
  };
}

}  // namespace testing_support
