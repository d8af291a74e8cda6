/*
 * Lays out a finished run as one JSON document: JsonReport fills the top level and calls a helper
 * for each nested object. Rounded figures pass through Figure, which formats them with the forms
 * of Numbers.h and parses the text back, so the rounding is decided there and not here. Within an
 * object, a value the run did not get is mostly an explicit null, while the sections for sources,
 * CPUs and clocks are left out when the run did not gather them. The helpers share no state; they
 * read the findings and return a value or add to the document.
 */
#include "cli/reports/JsonReport.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <nlohmann/json.hpp>
#include <string_view>

#include "cli/base/JsonText.h"
#include "cli/base/Spread.h"
#include "cli/reports/Numbers.h"
#include "cli/reports/OffsetVerdict.h"
#include "platform/NumberText.h"

namespace cli {

namespace {

using Json = nlohmann::ordered_json;

// A figure as the text writes it, read back: the document carries the same digits. The text
// has the user's decimal separator and no thousands separators, so that separator is the only
// one to turn into a point. A value that is not finite is left as it is, and the library writes
// it as null.
Json Figure(long double value, std::string (*form)(long double)) {
  if (!std::isfinite(value)) {
    return static_cast<double>(value);
  }
  std::string text = form(value);
  // std::from_chars accepts only a point, whatever the locale: with a comma left in place, "0,314"
  // would stop at the comma and read as 0.
  std::replace(text.begin(), text.end(), platform::DecimalSeparator(), '.');
  double figure = 0;
  std::from_chars(text.data(), text.data() + text.size(), figure);
  return figure;
}

// A figure in Hz, cycles or nanoseconds, with the text's four decimals.
Json FourDecimals(long double value) {
  // The lambda fills in the default digit count, which a plain pointer to FourDecimalsNumber would
  // not carry. Twelve significant digits come before the four decimals: 2599998140.2837 becomes
  // the text 2599998140.2800 and the number 2599998140.28.
  return Figure(value, [](long double v) { return FourDecimalsNumber(v); });
}

// The sources' figures, with every digit the machine gives.
Json SourceFigure(long double value) {
  // Fifteen significant digits leave room for all four decimals of a rate in GHz: 2599998140.2837
  // has fourteen digits and stays as it is.
  return Figure(value, [](long double v) { return FourDecimalsNumber(v, kSourceHzDigits); });
}

// PpmNumber adds decimals until the scaled magnitude reaches 100: 0.31416 takes three steps
// (3.1416, 31.416, 314.16), so the figure is 0.314.
Json Ppm(long double value) {
  return Figure(value, PpmNumber);
}

// The requested wait is a setting and not a measurement, so it skips the text forms and is only
// narrowed to double.
Json Seconds(long double value) {
  return static_cast<double>(value);
}

// write runs only when there is a value, so it need not handle an empty optional. Both branches
// are made Json because the conditional needs one common type.
template <typename Value, typename Write>
Json OrNull(const std::optional<Value>& value, Write write) {
  return value ? Json(write(*value)) : Json(nullptr);
}

// Takes presence as a separate flag, so the caller decides what counts as missing and an empty
// text need not mean null.
Json TextOrNull(bool present, const std::string& text) {
  return present ? Json(text) : Json(nullptr);
}

Json ContextObject(const tscrate::ClockContext& context) {
  // An empty name means the clock source is unknown. Whether it follows the counter is then null
  // too, since false would claim something that was not found out.
  const bool sourceKnown = !context.ClockSource.empty();
  const bool kernelFigure = context.KernelFrequencyAvailable;
  Json object = Json::object();
  object["clock_source"] = TextOrNull(sourceKnown, context.ClockSource);
  object["clock_source_follows_counter"] =
      sourceKnown ? Json(context.ClockFollowsCounter) : Json(nullptr);
  object["invariant_counter"] = context.InvariantCounter;
  object["hypervisor"] = context.Hypervisor;
  object["kernel_frequency_hz"] =
      kernelFigure ? FourDecimals(context.KernelFrequencyHz) : Json(nullptr);
  object["kernel_frequency_source"] = TextOrNull(kernelFigure, context.KernelFrequencySource);
  object["note"] = ContextSentence(context);
  return object;
}

// The members from uncertainty_hz to pinned_cpu exist only for an outcome with a Precise result;
// other tests lack the keys altogether, so a script must check for them. frequency_hz and error
// are present in both cases, and a failed test has a null frequency beside its error.
Json TestObject(const TestOutcome& outcome) {
  Json object = Json::object();
  object["frequency_hz"] = outcome.Error ? Json(nullptr) : FourDecimals(outcome.FrequencyHz);
  if (outcome.Precise) {
    const tscrate::Rate& p = *outcome.Precise;
    object["uncertainty_hz"] = FourDecimals(p.UncertaintyHz);
    object["uncertainty_ppm"] = Ppm(timebase::PartsPerMillion(p.UncertaintyHz, p.Hz));
    object["samples_used"] = p.SamplesUsed;
    object["samples_rejected"] = p.SamplesRejected;
    object["narrowest_bracket_cycles"] = FourDecimals(p.NarrowestBracketCycles);
    // A negative Cpu becomes null, so that it is not taken for a CPU number.
    object["pinned_cpu"] = p.Cpu < 0 ? Json(nullptr) : Json(p.Cpu);
  }
  object["error"] = OrNull(outcome.Error, [](const std::string& s) { return s; });
  return object;
}

Json CoreClockObject(const tscrate::CoreClock& estimate) {
  Json object = Json::object();
  object["median_hz"] = FourDecimals(estimate.MedianHz);
  object["lower_quartile_hz"] = FourDecimals(estimate.LowerQuartileHz);
  object["upper_quartile_hz"] = FourDecimals(estimate.UpperQuartileHz);
  object["lowest_hz"] = FourDecimals(estimate.LowestHz);
  object["highest_hz"] = FourDecimals(estimate.HighestHz);
  object["repeats"] = estimate.Repeats;
  object["additions_per_repeat"] = estimate.AdditionsPerRepeat;
  object["note"] =
      "Estimated under load from chains of dependent additions, one core cycle each; not the "
      "counter's rate.";
  return object;
}

// Availability and comparison are separate: an available source that could not be compared keeps
// its hz and resolution_hz, while ppm_from_measurement and agrees are null. A null agrees
// therefore does not mean disagreement.
Json SourceObject(const RateSource& source, const SourcesFindings& findings) {
  const SourceComparison comparison = CompareWithMeasurement(source, findings);
  Json object = Json::object();
  object["key"] = source.Key;
  object["name"] = source.Name;
  object["description"] = source.Description;
  object["hz"] = source.Available ? SourceFigure(source.Hz) : Json(nullptr);
  object["resolution_hz"] = source.Available ? SourceFigure(source.ResolutionHz) : Json(nullptr);
  object["ppm_from_measurement"] = comparison.Compared ? Ppm(comparison.Ppm) : Json(nullptr);
  object["agrees"] = comparison.Compared ? Json(comparison.Agrees) : Json(nullptr);
  object["clock_scaling"] = source.ClockScaling;
  object["unavailable"] = TextOrNull(!source.Available, source.Unavailable);
  return object;
}

Json TrueSecondsObject(const TrueSecondsFinding& t) {
  Json object = Json::object();
  object["synchronized"] = t.Synchronized;
  object["correction_ppm"] = OrNull(t.CorrectionPpm, Ppm);
  object["frequency_hz"] = OrNull(t.TrueRateHz, SourceFigure);
  // The reason depends on the rate alone, so a correction can stand beside a null frequency_hz and
  // the text that explains it.
  object["unavailable"] = TextOrNull(!t.TrueRateHz, t.Unavailable);
  return object;
}

// Writes straight into the top level instead of returning an object, so these keys must not clash
// with those JsonReport sets.
void AddSources(Json& document, const SourcesFindings& findings) {
  document["measurement_uncertainty_hz"] = SourceFigure(findings.MeasurementUncertaintyHz);
  Json sources = Json::array();
  for (const RateSource& source : findings.Sources) {
    sources.push_back(SourceObject(source, findings));
  }
  document["sources"] = sources;
  document["clock_scaling_note"] =
      TextOrNull(!findings.ClockScalingNote.empty(), findings.ClockScalingNote);
  document["true_seconds"] = TrueSecondsObject(findings.TrueSeconds);
}

// Without a result the three figures stay as nulls beside the reason, so each CPU's entry has the
// same keys.
Json RateObject(const CpuRate& rate) {
  const std::optional<tscrate::Rate>& r = rate.Result;
  Json object = Json::object();
  object["cpu"] = rate.Cpu;
  object["frequency_hz"] = r ? FourDecimals(r->Hz) : Json(nullptr);
  object["uncertainty_hz"] = r ? FourDecimals(r->UncertaintyHz) : Json(nullptr);
  object["uncertainty_ppm"] =
      r ? Ppm(timebase::PartsPerMillion(r->UncertaintyHz, r->Hz)) : Json(nullptr);
  object["unavailable"] = TextOrNull(!r, rate.Unavailable);
  return object;
}

Json OffsetObject(const CpuOffset& offset, const AllCpusFindings& findings) {
  const long double ns = findings.NanosecondsPerCycle;
  Json object = Json::object();
  object["cpu"] = offset.Cpu;
  // Bounds are held in cycles and written in nanoseconds as well: at 0.4 ns per cycle, bounds of
  // -50 and 30 cycles give -20 and 12 ns. Without bounds these members are left out, but the
  // verdict and the reason still follow.
  if (offset.Bounds) {
    const tscrate::OffsetBounds& b = *offset.Bounds;
    object["lower_cycles"] = FourDecimals(b.LowerCycles);
    object["upper_cycles"] = FourDecimals(b.UpperCycles);
    object["lower_ns"] = FourDecimals(b.LowerCycles * ns);
    object["upper_ns"] = FourDecimals(b.UpperCycles * ns);
    object["fastest_round_trip_cycles"] = FourDecimals(b.FastestRoundTripCycles);
    object["fastest_round_trip_ns"] = FourDecimals(b.FastestRoundTripCycles * ns);
    object["round_trips"] = b.RoundTrips;
    object["compared_with"] = offset.ComparedWith;
    object["through"] = offset.Through;
  }
  object["verdict"] = OffsetVerdict(offset, findings.FirstCpu, ns);
  object["unavailable"] = TextOrNull(!offset.Bounds, offset.Unavailable);
  return object;
}

Json AllCpusObject(const AllCpusFindings& findings) {
  Json rates = Json::array();
  for (const CpuRate& rate : findings.Rates) {
    rates.push_back(RateObject(rate));
  }
  Json offsets = Json::array();
  for (const CpuOffset& offset : findings.Offsets) {
    offsets.push_back(OffsetObject(offset, findings));
  }
  const std::optional<timebase::SeriesSummary>& spread = findings.Spread;
  Json object = Json::object();
  object["rates"] = rates;
  object["rates_measured_again"] = findings.RatesMeasuredAgain;
  object["spread_hz"] = spread ? FourDecimals(spread->DeviationHz) : Json(nullptr);
  object["spread_ppm"] = spread ? Ppm(spread->DeviationPpm) : Json(nullptr);
  object["first_cpu"] = findings.FirstCpu;
  object["offsets"] = offsets;
  object["offset_rounds"] = findings.OffsetRounds;
  object["direct_rechecks"] = findings.DirectRechecks;
  object["available_clock_sources"] = findings.AvailableClockSources;
  object["tsc_offered"] = findings.TscOffered;
  object["unstable_mark"] = OrNull(findings.UnstableMark, [](const std::string& s) { return s; });
  object["log_unavailable"] = TextOrNull(!findings.LogUnavailable.empty(), findings.LogUnavailable);
  return object;
}

// The rate and the drift are null while the clocks read clock_gettime, which runs with neither.
Json ClockVerdictObject(const tscrate::ClockVerdict& verdict) {
  Json checks = Json::array();
  for (const tscrate::ClockCheck& check : verdict.Checks) {
    Json object = Json::object();
    object["key"] = check.Key;
    object["passed"] = check.Passed;
    object["detail"] = check.Detail;
    checks.push_back(object);
  }
  Json object = Json::object();
  object["trusted"] = verdict.Trusted;
  // A check that has not run is missing from the list, so this flag is what tells a partial list
  // from a full one.
  object["complete"] = verdict.Complete;
  object["checks"] = checks;
  object["rate_hz"] = verdict.Trusted ? FourDecimals(verdict.RateHz) : Json(nullptr);
  object["starting_rate_source"] =
      TextOrNull(!verdict.StartingRateSource.empty(), verdict.StartingRateSource);
  object["last_drift_ns"] = verdict.Trusted ? Json(verdict.LastDriftNanoseconds) : Json(nullptr);
  return object;
}

}  // namespace

std::string JsonReport(const RunReport& report) {
  Json tests = Json::array();
  for (const TestOutcome& outcome : report.Tests) {
    tests.push_back(TestObject(outcome));
  }
  // ordered_json keeps members in the order they are first assigned, so moving a line below
  // changes the layout of the document.
  Json document = Json::object();
  document["program"] = "cpu-frequency-cli";
  document["version"] = CPUFREQ_VERSION;
  document["method"] = MethodName(report.Settings.Method);
  document["seconds"] = Seconds(report.Settings.Seconds);
  document["tests"] = report.Settings.Tests;
  document["context"] = ContextObject(report.Context);
  document["results"] = tests;
  const std::optional<timebase::SeriesSummary>& summary = report.Summary;
  // One result gives a mean but no deviation: with three tests of which two failed, mean_hz is a
  // number and both deviations are null. The flag also requires a summary, which the two deviation
  // lines rely on when they read through it.
  const bool spread = summary && HasSpread(ResultCount(report.Tests));
  document["mean_hz"] = summary ? FourDecimals(summary->MeanHz) : Json(nullptr);
  document["standard_deviation_hz"] = spread ? FourDecimals(summary->DeviationHz) : Json(nullptr);
  document["standard_deviation_ppm"] = spread ? Ppm(summary->DeviationPpm) : Json(nullptr);
  document["core_clock"] = OrNull(report.CoreClock, CoreClockObject);
  // From here on a section that was not gathered has no key, unlike core_clock above, which is
  // then null.
  if (report.Sources) {
    AddSources(document, *report.Sources);
  }
  if (report.AllCpus) {
    document["all_cpus"] = AllCpusObject(*report.AllCpus);
  }
  if (report.Clock) {
    document["clock_verdict"] = ClockVerdictObject(*report.Clock);
  }
  return JsonText(document, 2) + "\n";
}

}  // namespace cli
