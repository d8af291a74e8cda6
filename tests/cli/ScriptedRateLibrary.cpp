/*
 * Builds the terminal program's set of calls from three lambdas over the test's own machines. The
 * counters are captured by reference and the source machine by pointer, so both must outlive the
 * returned object, while the context function is copied.
 */
#include "tests/cli/ScriptedRateLibrary.h"

#include <utility>

#include "engine/MeasureOn.h"
#include "engine/SourcesFrom.h"
#include "engine/SourceReading.h"

namespace testing_support {

cli::RateLibrary ScriptedRateLibrary(engine::PreciseCounters& counters,
                                     engine::SourceMachine* sources,
                                     std::function<engine::ClockContext()> context) {
  return cli::RateLibrary{
      [&counters](std::chrono::nanoseconds wait, const cpufreq::MeasureSettings& settings) {
        return cpufreq::detail::MeasureOn(counters, wait, settings);
      },
      [sources, context] {
        // The context is asked for anew on each call, and not at all when there is no source
        // machine.
        return sources == nullptr
                   ? std::vector<cpufreq::RateSource>{}
                   : cpufreq::detail::ReadSourcesFrom(*sources, context(), sources->KernelLog());
      },
      [context] { return engine::ClockScalingNote(context()); },
  };
}

}  // namespace testing_support
