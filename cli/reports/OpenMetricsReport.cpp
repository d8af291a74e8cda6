/*
 * Turns a finished run into gauge families and joins their texts into one exposition.
 * OpenMetricsReport writes the machine and the measured rate, then appends the families for
 * sources, CPUs and clocks when the run gathered them. Each builder first fills its Family objects
 * and only then calls Text, so one loop can feed several families while the samples of each stay
 * together, as the format demands. A missing figure gets no sample instead of a zero, and a family
 * left without samples disappears from the output.
 */
#include "cli/reports/OpenMetricsReport.h"

#include <charconv>
#include <cmath>
#include <optional>
#include <utility>
#include <vector>

#include "cli/base/ReportUnits.h"
#include "cli/base/Spread.h"
#include "tscrate/RateMeasurement.h"

namespace cli {

namespace {

// The shortest text that reads back as the same double: metrics carry doubles.
std::string Value(long double value) {
  // The cast comes first so that the digits are those of a double: a third is written as
  // 0.3333333333333333, without the further digits a wider long double would need. std::to_chars
  // ignores the locale, so the decimal separator is a point.
  char buffer[64];
  const auto [end, error] =
      std::to_chars(buffer, buffer + sizeof buffer, static_cast<double>(value));
  return error == std::errc() ? std::string(buffer, end) : std::string("NaN");
}

// Labels is pasted after the metric's name as it stands, so whoever builds it must already have
// escaped the values.
struct Sample {
  std::string Labels;  // "" or {name="value",...}
  long double Value = 0;
};

// One metric family: its metadata, then its samples; a family without samples is left out.
class Family {
 public:
  // A unit that is not empty must also be the last part of the name, as hertz is in
  // cpu_frequency_source_hertz; OpenMetrics requires that suffix. Flags and info families pass an
  // empty unit and get no UNIT line.
  Family(std::string name, std::string unit, std::string help)
      : name_(std::move(name)), unit_(std::move(unit)), help_(std::move(help)) {}
  void Add(std::string labels, long double value) {
    samples_.push_back({std::move(labels), value});
  }
  std::string Text() const {
    if (samples_.empty()) {
      return "";
    }
    std::string text = "# TYPE " + name_ + " gauge\n";
    if (!unit_.empty()) {
      text += "# UNIT " + name_ + " " + unit_ + "\n";
    }
    // The help text goes out unescaped, so it must not contain a line feed, which would end the
    // comment line early.
    text += "# HELP " + name_ + " " + help_ + "\n";
    for (const Sample& sample : samples_) {
      text += name_ + sample.Labels + " " + Value(sample.Value) + "\n";
    }
    return text;
  }

 private:
  std::string name_;
  std::string unit_;
  std::string help_;
  std::vector<Sample> samples_;
};

// Builds a set of exactly one label, such as {cpu="3"}. Only the value is escaped; the name must
// already be a valid label name.
std::string Label(const std::string& name, const std::string& value) {
  return "{" + name + "=\"" + OpenMetricsLabel(value) + "\"}";
}

std::string SourceFamilies(const SourcesFindings& findings) {
  Family rate("cpu_frequency_source_hertz", "hertz",
              "The counter's rate as each source of the machine gives it.");
  Family deviation("cpu_frequency_source_deviation_ratio", "ratio",
                   "How far each source lies from the measured rate, as a fraction of it.");
  Family agrees("cpu_frequency_source_agreement", "",
                "1 when the source lies within its resolution plus the measurement's "
                "uncertainty of the measured rate, else 0.");
  for (const RateSource& source : findings.Sources) {
    const SourceComparison comparison = CompareWithMeasurement(source, findings);
    // A source without a comparison is skipped in all three families, its rate included, even
    // where the JSON document would still give its hz.
    if (!comparison.Compared) {
      continue;
    }
    const std::string labels = Label("source", source.Key);
    rate.Add(labels, source.Hz);
    // Metrics carry plain ratios, so 50 ppm is written as 0.00005.
    deviation.Add(labels, comparison.Ppm / kPartsPerMillion);
    agrees.Add(labels, comparison.Agrees ? 1 : 0);
  }
  const TrueSecondsFinding& t = findings.TrueSeconds;
  Family synchronized("cpu_frequency_clock_synchronized", "",
                      "1 when NTP or PTP synchronizes the system clock, else 0.");
  // This sample is written in both states, so a clock that is not synchronized shows as 0, while
  // the correction and the true rate below simply have no sample when they are unknown.
  synchronized.Add("", t.Synchronized ? 1 : 0);
  Family correction("cpu_frequency_clock_correction_ratio", "ratio",
                    "The kernel's frequency correction of the system clock over the raw clock.");
  if (t.CorrectionPpm) {
    correction.Add("", *t.CorrectionPpm / kPartsPerMillion);
  }
  Family trueRate("cpu_frequency_true_tsc_hertz", "hertz",
                  "The counter's rate in true seconds; only while the clock is synchronized.");
  if (t.TrueRateHz) {
    trueRate.Add("", *t.TrueRateHz);
  }
  return rate.Text() + deviation.Text() + agrees.Text() + synchronized.Text() + correction.Text() +
         trueRate.Text();
}

std::string CpuFamilies(const AllCpusFindings& findings) {
  Family rate("cpu_frequency_cpu_tsc_hertz", "hertz", "Each CPU's counter rate, measured there.");
  Family uncertainty("cpu_frequency_cpu_tsc_uncertainty_hertz", "hertz",
                     "The uncertainty of each CPU's rate.");
  for (const CpuRate& r : findings.Rates) {
    // A CPU without a result is left out, since a zero would read as a measured rate and distort
    // averages over the CPUs.
    if (r.Result) {
      rate.Add(Label("cpu", std::to_string(r.Cpu)), r.Result->Hz);
      uncertainty.Add(Label("cpu", std::to_string(r.Cpu)), r.Result->UncertaintyHz);
    }
  }
  Family lower("cpu_frequency_cpu_offset_lower_seconds", "seconds",
               "Lower bound of the CPU's counter minus the first CPU's counter.");
  Family upper("cpu_frequency_cpu_offset_upper_seconds", "seconds",
               "Upper bound of the CPU's counter minus the first CPU's counter.");
  Family trip(
      "cpu_frequency_cpu_round_trip_seconds", "seconds",
      "The fastest round trip of a message between this CPU and the one it was compared with "
      "(the first CPU, or one whose bounds relative to the first CPU are known).");
  // Seconds per cycle: 0.4 ns per cycle gives 4e-10, so a bound of -50 cycles becomes -2e-8
  // seconds.
  const long double seconds = findings.NanosecondsPerCycle * kSecondsPerNanosecond;
  for (const CpuOffset& o : findings.Offsets) {
    if (o.Bounds) {
      // The three families share one label set, so a query can match a CPU's bounds with its round
      // trip.
      const std::string labels = Label("cpu", std::to_string(o.Cpu));
      lower.Add(labels, o.Bounds->LowerCycles * seconds);
      upper.Add(labels, o.Bounds->UpperCycles * seconds);
      trip.Add(labels, o.Bounds->FastestRoundTripCycles * seconds);
    }
  }
  return rate.Text() + uncertainty.Text() + lower.Text() + upper.Text() + trip.Text();
}

// The rate and the drift only while the clocks read the counter: otherwise they run with neither.
std::string ClockFamilies(const tscrate::ClockVerdict& verdict) {
  Family trusted("cpu_frequency_clock_trusted", "",
                 "1 when the counter can stand in for the system clock, so that the library's "
                 "clocks read it; 0 when they read clock_gettime.");
  trusted.Add("", verdict.Trusted ? 1 : 0);
  Family complete("cpu_frequency_clock_complete", "",
                  "1 when every check behind the clocks' verdict has run, else 0.");
  complete.Add("", verdict.Complete ? 1 : 0);
  Family check("cpu_frequency_clock_check", "",
               "1 when the check passed, 0 when it failed; a check not run has no sample.");
  for (const tscrate::ClockCheck& c : verdict.Checks) {
    check.Add(Label("check", c.Key), c.Passed ? 1 : 0);
  }
  Family rate("cpu_frequency_clock_rate_hertz", "hertz",
              "The counter's rate the library's clocks use, in cycles per second of "
              "CLOCK_MONOTONIC.");
  Family drift("cpu_frequency_clock_drift_seconds", "seconds",
               "The library's clocks minus CLOCK_MONOTONIC at their last re-anchoring.");
  if (verdict.Trusted) {
    rate.Add("", verdict.RateHz);
    drift.Add("", static_cast<long double>(verdict.LastDriftNanoseconds) * kSecondsPerNanosecond);
  }
  Family info("cpu_frequency_clock_info", "",
              "Where the library's clocks took their first figure of the counter's rate.");
  // The source is a text and a sample holds only a number, so the name travels in a label and the
  // value is a constant 1.
  if (!verdict.StartingRateSource.empty()) {
    info.Add(Label("starting_rate_source", verdict.StartingRateSource), 1);
  }
  return trusted.Text() + complete.Text() + check.Text() + rate.Text() + drift.Text() + info.Text();
}

// Spells a flag for use inside a label; flags that are sample values are written as 1 and 0
// instead.
std::string Bool(bool value) {
  return value ? "true" : "false";
}

}  // namespace

// Each character is looked at once and the result goes to a new string, so the added backslashes
// are not escaped again: a"b becomes a\"b. A line feed turns into a backslash and the letter n,
// which keeps the sample on one line. Other bytes pass unchanged, UTF-8 sequences among them.
std::string OpenMetricsLabel(const std::string& value) {
  std::string out;
  for (const char c : value) {
    if (c == '\\' || c == '"') {
      out += '\\';
      out += c;
    } else if (c == '\n') {
      out += "\\n";
    } else {
      out += c;
    }
  }
  return out;
}

std::string OpenMetricsReport(const RunReport& report) {
  const tscrate::ClockContext& context = report.Context;
  Family info("cpu_frequency_machine_info", "",
              "The clock the counter was measured against and what the processor declares.");
  // Label makes only a single pair, so this set of four is put together by hand. The method's name
  // goes in unescaped and must not contain a quote, backslash or line feed.
  info.Add("{clock_source=\"" + OpenMetricsLabel(context.ClockSource) + "\",hypervisor=\"" +
               Bool(context.Hypervisor) + "\",invariant_counter=\"" +
               Bool(context.InvariantCounter) + "\",method=\"" +
               MethodName(report.Settings.Method) + "\"}",
           1);
  // The tests that failed have no figure, and without any that succeeded there is no summary:
  // its families are left out; a single result has no spread, so no deviation.
  Family rate("cpu_frequency_tsc_hertz", "hertz",
              std::string("The time-stamp counter's rate: the mean of the tests, in cycles per "
                          "second of ") +
                  tscrate::ReferenceClock() + ".");
  Family uncertainty("cpu_frequency_tsc_uncertainty_hertz", "hertz",
                     "The measurement's uncertainty: the larger of the tests' spread and their "
                     "own uncertainty.");
  Family spread("cpu_frequency_tsc_deviation_hertz", "hertz",
                "The population standard deviation of the tests.");
  if (report.Summary) {
    rate.Add("", report.Summary->MeanHz);
    // Takes the single tests as well as the summary, because a test's own uncertainty can exceed
    // the spread between them.
    uncertainty.Add("", MeasurementUncertaintyHz(report.Tests, *report.Summary));
    if (HasSpread(ResultCount(report.Tests))) {
      spread.Add("", report.Summary->DeviationHz);
    }
  }

  std::string text = info.Text() + rate.Text() + uncertainty.Text() + spread.Text();
  if (report.Sources) {
    text += SourceFamilies(*report.Sources);
  }
  if (report.AllCpus) {
    text += CpuFamilies(*report.AllCpus);
  }
  if (report.Clock) {
    text += ClockFamilies(*report.Clock);
  }
  // OpenMetrics demands this marker as the last line, so further families must be appended before
  // it. Parsers of the older text format take it for a comment.
  return text + "# EOF\n";
}

}  // namespace cli
