/*
 * Turns the clock context, the test series and the core-clock estimate into the lines of the text
 * report. The functions keep no state and return text that ends in a newline, so the caller sets
 * the order by joining them. The labels of the context, the summary and the core clock fill 20
 * columns, spaces included, which lines their figures up; a new label has to keep to that width.
 */
#include "cli/TextReport.h"

#include <algorithm>

#include "platform/NumberText.h"

namespace cli {

namespace {

std::string Number(long double value) {
  return platform::FloatToStrF(value, platform::FloatFormat::Fixed, 12, 4);
}

// A std::string rather than a const char*, so that a literal label can be joined to it with +.
std::string YesNo(bool value) {
  return value ? "yes" : "no";
}

// Breaks a paragraph between words so that no line is longer than kLineWidth, unless one word
// alone is.
constexpr std::size_t kLineWidth = 78;

std::string Wrapped(const std::string& paragraph) {
  std::string text;
  std::size_t lineLength = 0;
  std::size_t at = 0;
  while (at < paragraph.size()) {
    const std::size_t end = std::min(paragraph.find(' ', at), paragraph.size());
    const std::string word = paragraph.substr(at, end - at);
    at = end + 1;
    // Skipping empty words drops leading, trailing and repeated spaces. Only the space character
    // separates words; a newline in the paragraph would count as a letter of its word.
    if (word.empty()) {
      continue;
    }
    // With 72 columns used, a word of 5 letters ends at 72 + 1 + 5 = 78 and stays; one of 6 starts
    // a new line.
    if (lineLength > 0 && lineLength + 1 + word.size() > kLineWidth) {
      text += '\n';
      lineLength = 0;
    } else if (lineLength > 0) {
      text += ' ';
      ++lineLength;
    }
    text += word;
    lineLength += word.size();
  }
  return text;
}

}  // namespace

std::string TextContext(const cpufreq::ClockContext& context) {
  std::string text;
  text += "Clock source:       ";
  if (context.ClockSource.empty()) {
    text += "unknown (not readable)\n";
  } else {
    text += context.ClockSource;
    text += context.ClockFollowsCounter ? " (computed from the time-stamp counter)\n"
                                        : " (independent of the time-stamp counter)\n";
  }
  text += "Invariant counter:  " + YesNo(context.InvariantCounter) + "\n";
  text += "Hypervisor:         " + YesNo(context.Hypervisor) + "\n";
  text += "Kernel's figure:    ";
  if (context.KernelFrequencyAvailable) {
    text += Number(context.KernelFrequencyHz) + " Hz, " + context.KernelFrequencySource + "\n";
  } else {
    text += "not readable\n";
  }
  text += Wrapped(ContextSentence(context)) + "\n";
  return text;
}

std::string TextSeriesHeading(const Options& options) {
  return "Method " + MethodName(options.Method) + ": " + std::to_string(options.Tests) +
         (options.Tests == 1 ? " test of " : " tests of ") + ShortNumber(options.Seconds) + " s\n";
}

std::string TextTestLine(int index, const TestOutcome& outcome) {
  std::string text =
      "Test " + std::to_string(index + 1) + ": " + Number(outcome.FrequencyHz) + " Hz";
  if (outcome.Precise) {
    const cpufreq::Rate& p = *outcome.Precise;
    // The uncertainty is put in relation to the precise rate's own Hz, not to outcome.FrequencyHz,
    // so both figures come from one measurement.
    text += "  +/- " + Number(p.UncertaintyHz) + " Hz (" +
            PpmNumber(PartsPerMillion(p.UncertaintyHz, p.Hz)) + " ppm), " +
            std::to_string(p.SamplesUsed) + " samples used, " + std::to_string(p.SamplesRejected) +
            " rejected";
    // A negative Cpu stands for a thread that was not tied to one CPU.
    if (p.Cpu < 0) {
      text += ", thread not pinned";
    }
  }
  return text + "\n";
}

std::string TextSummary(const SeriesSummary& summary) {
  return "Mean:               " + Number(summary.MeanHz) + " Hz\n" +
         "Standard deviation: " + Number(summary.DeviationHz) +
         " Hz = " + PpmNumber(summary.DeviationPpm) + " ppm of the mean (population)\n";
}

std::string TextCoreClock(const cpufreq::CoreClock& estimate) {
  return "Core clock:         " + Number(estimate.MedianHz) +
         " Hz under load, not the counter's rate:\n"
         "                    an estimate from dependent additions, median of " +
         std::to_string(estimate.Repeats) + " repeats,\n" +
         "                    middle half from " + Number(estimate.LowerQuartileHz) + " to " +
         Number(estimate.UpperQuartileHz) + " Hz\n";
}

}  // namespace cli
