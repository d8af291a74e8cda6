/*
 * Supplies the count and the wording a report needs: how many tests carry no Error, the method's
 * name, and the paragraph on what the clock context means for the result. Each answer comes from
 * the arguments alone.
 */
#include "cli/reports/RunReport.h"

#include <algorithm>

namespace cli {

std::size_t ResultCount(const std::vector<TestOutcome>& tests) {
  return static_cast<std::size_t>(std::count_if(
      tests.begin(), tests.end(), [](const TestOutcome& outcome) { return !outcome.Error; }));
}

std::string MethodName(MeasurementMethod method) {
  return method == MeasurementMethod::Classic ? "classic" : "precise";
}

std::string ContextSentence(const tscrate::ClockContext& context) {
  std::string text =
      "The result is the rate of the processor's time-stamp counter in cycles per second of the "
      "kernel's clock, not the clock the cores run at.";
  // The empty name goes first because both other sentences quote it; ClockFollowsCounter is not
  // consulted then.
  if (context.ClockSource.empty()) {
    text +=
        " The kernel's clock source could not be read, so it is not known whether that clock "
        "is independent of the counter.";
  } else if (context.ClockFollowsCounter) {
    text += " The kernel's clock source, " + context.ClockSource +
            ", is itself computed from this counter, so the result mostly repeats the kernel's "
            "own calibration of the counter.";
  } else {
    text += " The kernel's clock source, " + context.ClockSource +
            ", does not come from this counter, so the result compares the counter with an "
            "independent clock.";
  }
  // Stands apart from the three cases above and can follow any of them, hence the leading space.
  if (!context.InvariantCounter) {
    text +=
        " The processor does not declare an invariant counter, so the counter's rate may change "
        "with the processor's power state.";
  }
  return text;
}

}  // namespace cli
