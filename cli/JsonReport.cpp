#include "cli/JsonReport.h"

#include <algorithm>
#include <cstdio>

#include "cli/AllCpusReport.h"
#include "platform/NumberText.h"

namespace cli {

namespace {

// The window's format writes the user's decimal separator and no thousands separators, so the
// only separator in the text is the decimal one; JSON wants a point.
std::string WithPoint(std::string text) {
  std::replace(text.begin(), text.end(), platform::DecimalSeparator(), '.');
  return text;
}

std::string Number(long double value) {
  return WithPoint(platform::FloatToStrF(value, platform::FloatFormat::Fixed, 12, 4));
}

std::string Ppm(long double value) {
  return WithPoint(PpmNumber(value));
}

std::string Bool(bool value) {
  return value ? "true" : "false";
}

// Members of one object, written one per line at a given indentation.
class Members {
 public:
  explicit Members(int indent) : indent_(indent) {}
  void Add(const std::string& name, const std::string& value) {
    text_ += text_.empty() ? "" : ",\n";
    text_ += std::string(static_cast<std::size_t>(indent_), ' ') + JsonString(name) + ": " + value;
  }
  std::string Object() const {
    return "{\n" + text_ + "\n" + std::string(static_cast<std::size_t>(indent_ - 2), ' ') + "}";
  }

 private:
  int indent_;
  std::string text_;
};

std::string ContextObject(const cpufreq::ClockContext& context) {
  Members m(4);
  m.Add("clock_source", context.ClockSource.empty() ? "null" : JsonString(context.ClockSource));
  m.Add("clock_source_follows_counter",
        context.ClockSource.empty() ? "null" : Bool(context.ClockFollowsCounter));
  m.Add("invariant_counter", Bool(context.InvariantCounter));
  m.Add("hypervisor", Bool(context.Hypervisor));
  m.Add("kernel_frequency_hz",
        context.KernelFrequencyAvailable ? Number(context.KernelFrequencyHz) : "null");
  m.Add("kernel_frequency_source",
        context.KernelFrequencyAvailable ? JsonString(context.KernelFrequencySource) : "null");
  m.Add("note", JsonString(ContextSentence(context)));
  return m.Object();
}

std::string TestObject(const TestOutcome& outcome) {
  Members m(6);
  m.Add("frequency_hz", Number(outcome.FrequencyHz));
  if (outcome.Precise) {
    const cpufreq::Rate& p = *outcome.Precise;
    m.Add("uncertainty_hz", Number(p.UncertaintyHz));
    m.Add("uncertainty_ppm", Ppm(PartsPerMillion(p.UncertaintyHz, p.Hz)));
    m.Add("samples_used", std::to_string(p.SamplesUsed));
    m.Add("samples_rejected", std::to_string(p.SamplesRejected));
    m.Add("narrowest_bracket_cycles", Number(p.NarrowestBracketCycles));
    m.Add("pinned_cpu", p.Cpu < 0 ? "null" : std::to_string(p.Cpu));
  }
  return m.Object();
}

std::string TestsArray(const std::vector<TestOutcome>& tests) {
  std::string text = "[";
  for (std::size_t i = 0; i < tests.size(); ++i) {
    text += (i == 0 ? "\n    " : ",\n    ") + TestObject(tests[i]);
  }
  return text + (tests.empty() ? "]" : "\n  ]");
}

std::string CoreClockObject(const cpufreq::CoreClock& estimate) {
  Members m(4);
  m.Add("median_hz", Number(estimate.MedianHz));
  m.Add("lower_quartile_hz", Number(estimate.LowerQuartileHz));
  m.Add("upper_quartile_hz", Number(estimate.UpperQuartileHz));
  m.Add("lowest_hz", Number(estimate.LowestHz));
  m.Add("highest_hz", Number(estimate.HighestHz));
  m.Add("repeats", std::to_string(estimate.Repeats));
  m.Add("additions_per_repeat", std::to_string(estimate.AdditionsPerRepeat));
  m.Add("note", JsonString("Estimated under load from chains of dependent additions, one "
                           "core cycle each; not the counter's rate."));
  return m.Object();
}

}  // namespace

std::string JsonNumber(long double value, int significantDigits) {
  return WithPoint(
      platform::FloatToStrF(value, platform::FloatFormat::Fixed, significantDigits, 4));
}

std::string JsonPpm(long double ppm) {
  return Ppm(ppm);
}

std::string JsonString(const std::string& text) {
  std::string out = "\"";
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
      out += escaped;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

std::string JsonReport(const RunReport& report) {
  Members m(2);
  m.Add("program", JsonString("cpu-frequency-cli"));
  m.Add("version", JsonString(CPUFREQ_VERSION));
  m.Add("method", JsonString(MethodName(report.Settings.Method)));
  m.Add("seconds", ShortNumber(report.Settings.Seconds));
  m.Add("tests", std::to_string(report.Settings.Tests));
  m.Add("context", ContextObject(report.Context));
  m.Add("results", TestsArray(report.Tests));
  m.Add("mean_hz", Number(report.Summary.MeanHz));
  m.Add("standard_deviation_hz", Number(report.Summary.DeviationHz));
  m.Add("standard_deviation_ppm", Ppm(report.Summary.DeviationPpm));
  m.Add("core_clock", report.CoreClock ? CoreClockObject(*report.CoreClock) : "null");
  if (report.Sources) {
    for (const auto& [name, value] : JsonSourcesMembers(*report.Sources)) {
      m.Add(name, value);
    }
  }
  if (report.AllCpus) {
    const auto [name, value] = JsonAllCpusMember(*report.AllCpus);
    m.Add(name, value);
  }
  return m.Object() + "\n";
}

}  // namespace cli
