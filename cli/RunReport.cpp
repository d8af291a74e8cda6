#include "cli/RunReport.h"

#include <charconv>
#include <cmath>

#include "platform/NumberText.h"

namespace cli {

std::string MethodName(MeasurementMethod method) {
  return method == MeasurementMethod::Classic ? "classic" : "precise";
}

std::string ShortNumber(long double value) {
  char buffer[64];
  const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
  return error == std::errc() ? std::string(buffer, end) : std::string("?");
}

std::string PpmNumber(long double ppm) {
  // ppm figures run from millionths (the precise method's uncertainty over long waits) to
  // thousands (classic tests of a few milliseconds), so a fixed count of decimals either drops
  // all their digits or shows noise; three significant digits fit every one of them.
  constexpr long double kThreeDigits = 100;  // the smallest number with three before the point
  constexpr int kMostDecimals = 18;          // the format's limit
  int decimals = 0;
  long double scale = 1;  // 10^decimals, exact in long double up to 10^18
  const long double magnitude = std::fabs(ppm);
  while (magnitude > 0 && magnitude * scale < kThreeDigits && decimals < kMostDecimals) {
    scale *= 10;
    ++decimals;
  }
  return platform::FloatToStrF(ppm, platform::FloatFormat::Fixed, kMostDecimals, decimals);
}

std::string ContextSentence(const cpufreq::ClockContext& context) {
  std::string text =
      "The result is the rate of the processor's time-stamp counter in cycles per second of the "
      "kernel's clock, not the clock the cores run at.";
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
  if (!context.InvariantCounter) {
    text +=
        " The processor does not declare an invariant counter, so the counter's rate may change "
        "with the processor's power state.";
  }
  return text;
}

}  // namespace cli
