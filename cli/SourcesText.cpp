/*
 * Collects the rates that the library's sources give for the counter, sets them against the
 * measured mean and lays the result out as text. FindSources fills the findings first; TextSources
 * then reads them without changing them, and SourceLine works out the verdict on an available
 * source through CompareWithMeasurement as it writes the line. The same mean is both the measured
 * rate and the input to the true-seconds figure, so the two describe one measurement.
 */
#include "cli/SourcesReport.h"

#include <algorithm>

#include "cli/RunReport.h"
#include "platform/NumberText.h"

namespace cli {

namespace {

constexpr std::size_t kNameWidth = 18;
// A value such as "2995200000.0000 Hz" takes 18 of these 22 columns. A longer one pushes the rest
// of its line to the right, since Padded does not cut.
constexpr std::size_t kValueWidth = 22;
constexpr std::size_t kDetailIndent = 2 + kNameWidth;
constexpr std::size_t kTrueSecondsIndent = 20;
constexpr std::size_t kLineWidth = 78;

std::string Number(long double value) {
  return platform::FloatToStrF(value, platform::FloatFormat::Fixed, 15, 4);
}

std::string Padded(std::string text, std::size_t width) {
  if (text.size() < width) {
    text.append(width - text.size(), ' ');
  }
  return text;
}

// Words of text, broken to lines of at most kLineWidth, every line after the first indented.
std::string Indented(const std::string& text, std::size_t indent) {
  std::string out;
  // Counting starts at indent because the caller has already written that many columns on the
  // first line, as a label or a padded name.
  std::size_t column = indent;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t end = std::min(text.find(' ', at), text.size());
    const std::string word = text.substr(at, end - at);
    at = end + 1;
    // The 1 is the space before the word: at column 70 a word of 7 letters ends at 78 and stays,
    // one of 8 moves down. The first word of a line is exempt, so a word too long for the width
    // gets a line of its own instead of an empty line before it.
    if (column > indent && column + 1 + word.size() > kLineWidth) {
      out += '\n';
      out.append(indent, ' ');
      column = indent;
    } else if (column > indent) {
      out += ' ';
      ++column;
    }
    out += word;
    column += word.size();
  }
  return out;
}

std::string SourceLine(const RateSource& source, const SourcesFindings& findings) {
  std::string line = "  " + Padded(source.Name, kNameWidth);
  if (!source.Available) {
    return line + Indented("not available: " + source.Unavailable, kDetailIndent) + "\n";
  }
  const SourceComparison comparison = CompareWithMeasurement(source, findings);
  line += Padded(Number(source.Hz) + " Hz", kValueWidth) + "  " +
          (comparison.Compared
               ? PpmNumber(comparison.Ppm) + " ppm, " + (comparison.Agrees ? "agrees" : "disagrees")
               : std::string("not comparable with the measurement")) +
          "\n";
  line += std::string(kDetailIndent, ' ') +
          Indented(source.Description + "; resolution " + Number(source.ResolutionHz) + " Hz",
                   kDetailIndent) +
          "\n";
  return line;
}

}  // namespace

std::string TextSources(const SourcesFindings& findings) {
  std::string text =
      "Sources of the counter's rate (ppm from the measured mean; agrees: within\n"
      "the source's resolution plus the measurement's uncertainty of " +
      Number(findings.MeasurementUncertaintyHz) + " Hz):\n";
  text += "  " + Padded("measurement", kNameWidth) +
          Padded(Number(findings.MeasuredHz) + " Hz", kValueWidth) + "  +/- " +
          Number(findings.MeasurementUncertaintyHz) + " Hz\n";
  for (const RateSource& source : findings.Sources) {
    text += SourceLine(source, findings);
  }
  if (!findings.ClockScalingNote.empty()) {
    text += "  " + Indented(findings.ClockScalingNote, 2) + "\n";
  }
  const TrueSecondsFinding& t = findings.TrueSeconds;
  text += "True seconds:       ";
  // TrueSecondsRate sets the correction before the rate, so a rate here means that CorrectionPpm
  // can be dereferenced. Without a rate the correction may still be there (clock not synchronized)
  // or be missing too (adjustment not readable), hence the test in the other branch.
  if (t.TrueRateHz) {
    text += Number(*t.TrueRateHz) + " Hz per true second (the kernel's correction " +
            PpmNumber(*t.CorrectionPpm) + " ppm applied)\n";
  } else {
    text += Indented("none: " + t.Unavailable +
                         (t.CorrectionPpm ? "; the kernel's correction is " +
                                                PpmNumber(*t.CorrectionPpm) + " ppm"
                                          : std::string()),
                     kTrueSecondsIndent) +
            "\n";
  }
  return text;
}

SourcesFindings FindSources(Library& library, const std::vector<TestOutcome>& tests,
                            const SeriesSummary& summary) {
  SourcesFindings findings;
  findings.Sources = library.ReadRateSources();
  findings.MeasuredHz = summary.MeanHz;
  findings.MeasurementUncertaintyHz = MeasurementUncertaintyHz(tests, summary);
  findings.ClockScalingNote = library.ClockScalingNote();
  findings.TrueSeconds = TrueSecondsRate(library.ReadTimeAdjustment(), summary.MeanHz);
  return findings;
}

SourceComparison CompareWithMeasurement(const RateSource& source, const SourcesFindings& findings) {
  // Near 3e9 Hz neighbouring doubles lie about 5e-7 Hz apart, so narrowing from long double
  // changes nothing in the four decimals shown.
  return Compare(source, static_cast<double>(findings.MeasuredHz),
                 static_cast<double>(findings.MeasurementUncertaintyHz));
}

}  // namespace cli
