#include "cli/JsonReport.h"
#include "cli/SourcesReport.h"

namespace cli {

namespace {

// The sources' figures keep every digit the text shows: a pvclock or perf scaling is exact to
// a fraction of a Hz.
constexpr int kSourceDigits = 15;

std::string OrNull(const std::optional<long double>& value) {
  return value ? JsonNumber(*value, kSourceDigits) : "null";
}

std::string SourceObject(const RateSource& source, const SourcesFindings& findings) {
  const SourceComparison comparison = CompareWithMeasurement(source, findings);
  const std::string indent = "      ";
  std::string text = "{\n";
  text += indent + "\"key\": " + JsonString(source.Key) + ",\n";
  text += indent + "\"name\": " + JsonString(source.Name) + ",\n";
  text += indent + "\"description\": " + JsonString(source.Description) + ",\n";
  text += indent + "\"hz\": " + (source.Available ? JsonNumber(source.Hz, kSourceDigits) : "null") +
          ",\n";
  text += indent + "\"resolution_hz\": " +
          (source.Available ? JsonNumber(source.ResolutionHz, kSourceDigits) : "null") + ",\n";
  text += indent +
          "\"ppm_from_measurement\": " + (comparison.Compared ? JsonPpm(comparison.Ppm) : "null") +
          ",\n";
  text += indent +
          "\"agrees\": " + (comparison.Compared ? (comparison.Agrees ? "true" : "false") : "null") +
          ",\n";
  text += indent + "\"clock_scaling\": " + (source.ClockScaling ? "true" : "false") + ",\n";
  text += indent +
          "\"unavailable\": " + (source.Available ? "null" : JsonString(source.Unavailable)) + "\n";
  return text + "    }";
}

std::string TrueSecondsObject(const TrueSecondsFinding& t) {
  const std::string indent = "    ";
  std::string text = "{\n";
  text += indent + "\"synchronized\": " + (t.Synchronized ? "true" : "false") + ",\n";
  text += indent + "\"correction_ppm\": " + (t.CorrectionPpm ? JsonPpm(*t.CorrectionPpm) : "null") +
          ",\n";
  text += indent + "\"frequency_hz\": " + OrNull(t.TrueRateHz) + ",\n";
  text += indent + "\"unavailable\": " + (t.TrueRateHz ? "null" : JsonString(t.Unavailable)) + "\n";
  return text + "  }";
}

}  // namespace

std::vector<std::pair<std::string, std::string>> JsonSourcesMembers(
    const SourcesFindings& findings) {
  std::string sources = "[";
  for (std::size_t i = 0; i < findings.Sources.size(); ++i) {
    sources += (i == 0 ? "\n    " : ",\n    ") + SourceObject(findings.Sources[i], findings);
  }
  sources += findings.Sources.empty() ? "]" : "\n  ]";
  return {
      {"measurement_uncertainty_hz", JsonNumber(findings.MeasurementUncertaintyHz, kSourceDigits)},
      {"sources", sources},
      {"clock_scaling_note", findings.ClockScalingNote.empty()
                                 ? std::string("null")
                                 : JsonString(findings.ClockScalingNote)},
      {"true_seconds", TrueSecondsObject(findings.TrueSeconds)},
  };
}

}  // namespace cli
