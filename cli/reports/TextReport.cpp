/*
 * Turns a run's findings into terminal text, returning strings and leaving the printing to the
 * caller. Helpers in the unnamed namespace build single entries, such as a source, a CPU's rate or
 * a clock check, and the public functions join these under their headings. Long sentences pass
 * through Wrapped, which must be told the column its first line starts at, so a label's or name's
 * width and the indentation have to change together. Nothing is kept between calls.
 */
#include "cli/reports/TextReport.h"

#include <algorithm>
#include <array>

#include "cli/base/Spread.h"
#include "cli/clocks/ClockVerdictWait.h"
#include "cli/reports/OffsetVerdict.h"

namespace cli {

namespace {

// No line of a paragraph is longer than this, unless one word alone is.
constexpr std::size_t kLineWidth = 78;
// The sources' table: the name column, the figure column, and the indentation of the details.
constexpr std::size_t kNameWidth = 18;
constexpr std::size_t kValueWidth = 22;
// The two leading spaces and the name column, 2 + 18 = 20, so wrapped details continue right below
// the point where they began.
constexpr std::size_t kDetailIndent = 2 + kNameWidth;
// The column the figures of the labelled lines ("True seconds:       ") start at.
constexpr std::size_t kLabelIndent = 20;

std::string YesNo(bool value) {
  return value ? "yes" : "no";
}

// Text already width characters or longer comes back unchanged; the test also keeps the unsigned
// subtraction from wrapping round to a huge count.
std::string Padded(std::string text, std::size_t width) {
  if (text.size() < width) {
    text.append(width - text.size(), ' ');
  }
  return text;
}

// The words of text broken between them into lines of at most kLineWidth, for a paragraph whose
// first line starts at column indent; every later line is indented as far.
std::string Wrapped(const std::string& text, std::size_t indent = 0) {
  std::string out;
  std::size_t column = indent;
  std::size_t at = 0;
  while (at < text.size()) {
    // With no space left, find returns npos and min turns that into the text's size, so the last
    // word runs to the end and at, one past it, ends the loop.
    const std::size_t end = std::min(text.find(' ', at), text.size());
    const std::string word = text.substr(at, end - at);
    at = end + 1;
    if (word.empty()) {
      continue;
    }
    // The first condition means the line already holds a word, so an overlong word never leaves an
    // empty line before it. The 1 is the separating space: at column 70 a word of 7 characters
    // still fits, 70 + 1 + 7 = 78, and one of 8 moves down.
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
    return line + Wrapped("not available: " + source.Unavailable, kDetailIndent) + "\n";
  }
  const SourceComparison comparison = CompareWithMeasurement(source, findings);
  line += Padded(FourDecimalsNumber(source.Hz, kSourceHzDigits) + " Hz", kValueWidth) + "  " +
          (comparison.Compared
               ? PpmNumber(comparison.Ppm) + " ppm, " + (comparison.Agrees ? "agrees" : "disagrees")
               : std::string("not comparable with the measurement")) +
          "\n";
  // The second line is indented by hand because Wrapped indents only the lines it breaks off
  // itself.
  line += std::string(kDetailIndent, ' ') +
          Wrapped(source.Description + "; resolution " +
                      FourDecimalsNumber(source.ResolutionHz, kSourceHzDigits) + " Hz",
                  kDetailIndent) +
          "\n";
  return line;
}

std::string RateLine(const CpuRate& rate) {
  std::string text = "  CPU " + std::to_string(rate.Cpu) + ": ";
  // Tested before Result, so a CPU that went offline during its measurement is shown as offline
  // even if a rate was obtained.
  if (rate.WentOffline) {
    return text + "offline (taken offline while it was measured)\n";
  }
  if (!rate.Result) {
    // The offline reason stands by itself, since that is the CPU's state; other reasons get the
    // prefix that marks a measurement not got.
    const bool offline = rate.Unavailable == kOfflineReason;
    return text + (offline ? "" : "not measured: ") + rate.Unavailable + "\n";
  }
  const tscrate::Rate& r = *rate.Result;
  return text + FourDecimalsNumber(r.Hz) + " Hz  +/- " + FourDecimalsNumber(r.UncertaintyHz) +
         " Hz (" + PpmNumber(timebase::PartsPerMillion(r.UncertaintyHz, r.Hz)) + " ppm)\n";
}

// "CPU 3", "CPUs 1 and 3", "CPUs 1, 3 and 7".
std::string CpuNames(const std::vector<int>& cpus) {
  std::string text = cpus.size() == 1 ? "CPU " : "CPUs ";
  for (std::size_t i = 0; i < cpus.size(); ++i) {
    if (i > 0) {
      // The last name is preceded by "and", the earlier ones by a comma: of three, i = 1 gives the
      // comma and i = 2 the "and". Two names have no comma.
      text += i + 1 == cpus.size() ? " and " : ", ";
    }
    text += std::to_string(cpus[i]);
  }
  return text;
}

// With Bounds, the figures take two lines and the verdict a third; without them, the verdict
// follows the CPU's number directly.
std::string OffsetLines(const CpuOffset& offset, const AllCpusFindings& findings) {
  std::string text = "  CPU " + std::to_string(offset.Cpu) + ": ";
  if (offset.Bounds) {
    const tscrate::OffsetBounds& b = *offset.Bounds;
    const long double ns = findings.NanosecondsPerCycle;
    // A non-empty Through means the bounds were added up along other CPUs, so the text names these
    // and the CPU the fastest round trip was timed with. Cycles become nanoseconds by one factor:
    // at 0.5 ns per cycle, bounds of -40 and 60 cycles are -20 and 30 ns.
    const bool composed = !offset.Through.empty();
    // The nine spaces after each line break match the width of "  CPU 3: ", so the later lines
    // align for a one-digit CPU number.
    text += "from " + WholeNumber(b.LowerCycles) + " to " + WholeNumber(b.UpperCycles) +
            " cycles (" + TenthsNumber(b.LowerCycles * ns) + " to " +
            TenthsNumber(b.UpperCycles * ns) + " ns)" +
            (composed ? " through " + CpuNames(offset.Through) : "") +
            "\n         fastest round trip " + WholeNumber(b.FastestRoundTripCycles) + " cycles (" +
            TenthsNumber(b.FastestRoundTripCycles * ns) + " ns)" +
            (composed ? ", with CPU " + std::to_string(offset.ComparedWith) : "") + "\n         ";
  }
  return text + OffsetVerdict(offset, findings.FirstCpu, findings.NanosecondsPerCycle) + "\n";
}

// The offsets' heading: from which CPU, and how they were found when not all directly.
std::string OffsetsHeading(const AllCpusFindings& findings) {
  std::string text = "Offsets from CPU " + std::to_string(findings.FirstCpu) + "'s counter";
  const bool composed = std::any_of(findings.Offsets.begin(), findings.Offsets.end(),
                                    [](const CpuOffset& o) { return !o.Through.empty(); });
  if (composed) {
    text += ", in " + std::to_string(findings.OffsetRounds) +
            " rounds of exchanges at once; bounds through other CPUs add up each exchange's "
            "bounds, so they are wider than a direct exchange's";
  }
  if (findings.DirectRechecks > 0) {
    text += composed ? ", and " : ", ";
    text += std::to_string(findings.DirectRechecks) +
            (findings.DirectRechecks == 1 ? " CPU" : " CPUs") +
            " compared directly again because the bounds said the counters differ";
  }
  return text + ":\n";
}

// The checks a verdict can hold, in its order.
constexpr std::array<const char*, 4> kClockCheckKeys = {"counter", "kernel_clock", "offsets",
                                                        "rate"};

std::string VerdictLine(const tscrate::ClockVerdict& verdict) {
  // Complete is tested first because Trusted means less without it: such a verdict covers just the
  // checks run so far.
  if (!verdict.Complete) {
    return (verdict.Trusted ? "trusted so far, " : "not trusted, ") +
           std::string("not complete after ") + std::to_string(kLongestVerdictWait.count()) + " s";
  }
  return verdict.Trusted ? "trusted: the counter can stand in for the system clock"
                         : "not trusted: the counter cannot stand in for the system clock, "
                           "so the library's clocks read clock_gettime";
}

std::string CheckLine(const tscrate::ClockCheck& check) {
  return "  " + Padded(check.Key, kNameWidth) +
         Wrapped((check.Passed ? "passed: " : "failed: ") + check.Detail, kDetailIndent) + "\n";
}

}  // namespace

std::string TextContext(const tscrate::ClockContext& context) {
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
    text += FourDecimalsNumber(context.KernelFrequencyHz) + " Hz, " +
            context.KernelFrequencySource + "\n";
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
  if (outcome.Error) {
    return "Test " + std::to_string(index + 1) + " failed: " + *outcome.Error + "\n";
  }
  std::string text =
      "Test " + std::to_string(index + 1) + ": " + FourDecimalsNumber(outcome.FrequencyHz) + " Hz";
  // An outcome without Precise ends after its frequency, as there is no uncertainty or sample
  // count to show.
  if (outcome.Precise) {
    const tscrate::Rate& p = *outcome.Precise;
    text += "  +/- " + FourDecimalsNumber(p.UncertaintyHz) + " Hz (" +
            PpmNumber(timebase::PartsPerMillion(p.UncertaintyHz, p.Hz)) + " ppm), " +
            std::to_string(p.SamplesUsed) + " samples used, " + std::to_string(p.SamplesRejected) +
            " rejected";
    if (p.Cpu < 0) {
      text += ", thread not pinned";
    }
  }
  return text + "\n";
}

std::string TextSummary(const timebase::SeriesSummary& summary, std::size_t results) {
  const std::string mean = "Mean:               " + FourDecimalsNumber(summary.MeanHz) + " Hz\n";
  // The caller passes the number of results because it decides whether the summary's deviation is
  // printed at all.
  if (!HasSpread(results)) {
    return mean + "Standard deviation: none, a single result has no spread\n";
  }
  return mean + "Standard deviation: " + FourDecimalsNumber(summary.DeviationHz) +
         " Hz = " + PpmNumber(summary.DeviationPpm) + " ppm of the mean (population)\n";
}

std::string TextFailures(const std::vector<TestOutcome>& tests) {
  const auto failed = static_cast<std::size_t>(std::count_if(
      tests.begin(), tests.end(), [](const TestOutcome& outcome) { return outcome.Error; }));
  // This test must come first: for an empty list failed and tests.size() are both 0, and the next
  // test would report that no test gave a result.
  if (failed == 0) {
    return "";
  }
  if (failed == tests.size()) {
    return "No test gave a result, so there is no mean and no standard deviation.\n";
  }
  // At least 1 here, since the case where all failed has returned. Of 3 tests with 2 failed, 1
  // succeeded, and HasSpread keeps the deviation out of the sentence.
  const std::size_t succeeded = tests.size() - failed;
  return "Failed tests:       " + std::to_string(failed) + " of " + std::to_string(tests.size()) +
         (HasSpread(succeeded) ? "; the mean and the deviation cover the other "
                               : "; the mean covers the other ") +
         std::to_string(succeeded) + "\n";
}

std::string TextCoreClock(const tscrate::CoreClock& estimate) {
  // The continuation lines carry 20 literal spaces to match kLabelIndent, so a change of that
  // column has to be made here too.
  return "Core clock:         " + FourDecimalsNumber(estimate.MedianHz) +
         " Hz under load, not the counter's rate:\n"
         "                    an estimate from dependent additions, median of " +
         std::to_string(estimate.Repeats) + " repeats,\n" +
         "                    middle half from " + FourDecimalsNumber(estimate.LowerQuartileHz) +
         " to " + FourDecimalsNumber(estimate.UpperQuartileHz) + " Hz\n";
}

std::string TextSources(const SourcesFindings& findings) {
  const std::string uncertainty =
      FourDecimalsNumber(findings.MeasurementUncertaintyHz, kSourceHzDigits);
  std::string text =
      "Sources of the counter's rate (ppm from the measured mean; agrees: within\n"
      "the source's resolution plus the measurement's uncertainty of " +
      uncertainty + " Hz):\n";
  text += "  " + Padded("measurement", kNameWidth) +
          Padded(FourDecimalsNumber(findings.MeasuredHz, kSourceHzDigits) + " Hz", kValueWidth) +
          "  +/- " + uncertainty + " Hz\n";
  for (const RateSource& source : findings.Sources) {
    text += SourceLine(source, findings);
  }
  if (!findings.ClockScalingNote.empty()) {
    text += "  " + Wrapped(findings.ClockScalingNote, 2) + "\n";
  }
  const TrueSecondsFinding& t = findings.TrueSeconds;
  text += "True seconds:       ";
  // A TrueRateHz requires a CorrectionPpm, which is dereferenced here without a test. The reverse
  // does not hold: a correction can be known while the rate is not, and is then added to the
  // reason.
  if (t.TrueRateHz) {
    text += FourDecimalsNumber(*t.TrueRateHz, kSourceHzDigits) +
            " Hz per true second (the kernel's correction " + PpmNumber(*t.CorrectionPpm) +
            " ppm applied)\n";
  } else {
    text += Wrapped("none: " + t.Unavailable +
                        (t.CorrectionPpm ? "; the kernel's correction is " +
                                               PpmNumber(*t.CorrectionPpm) + " ppm"
                                         : std::string()),
                    kLabelIndent) +
            "\n";
  }
  return text;
}

std::string TextAllCpus(const AllCpusFindings& findings, long double seconds) {
  std::string text = "Every CPU's counter (" + ShortNumber(seconds) + " s each):\n";
  for (const CpuRate& rate : findings.Rates) {
    text += RateLine(rate);
  }
  // Needed only to tell one rate from none when Spread is empty: a single rate gets a line of
  // explanation, none gets no line.
  const auto measured = std::count_if(findings.Rates.begin(), findings.Rates.end(),
                                      [](const CpuRate& rate) { return rate.Result.has_value(); });
  if (findings.Spread) {
    text += "  Spread across CPUs: " + FourDecimalsNumber(findings.Spread->DeviationHz) +
            " Hz = " + PpmNumber(findings.Spread->DeviationPpm) +
            " ppm of their mean (population)\n";
  } else if (measured > 0) {
    text += "  Spread across CPUs: none, a single rate has no spread\n";
  }
  if (findings.RatesMeasuredAgain > 0) {
    const int again = findings.RatesMeasuredAgain;
    text += "  " + std::to_string(again) + (again == 1 ? " CPU was" : " CPUs were") +
            " too disturbed with every CPU measuring at once, and measured again\n";
  }
  if (findings.Offsets.empty()) {
    text += "Offsets: only CPU " + std::to_string(findings.FirstCpu) +
            " may be used, so there is no other counter to compare\n";
  } else {
    text += OffsetsHeading(findings);
    for (const CpuOffset& offset : findings.Offsets) {
      text += OffsetLines(offset, findings);
    }
  }
  if (!findings.ClockSourcesOffered) {
    text += "Kernel's view:      Windows offers no choice of clock sources\n";
  } else {
    text += "Kernel's view:      tsc ";
    text += findings.TscOffered ? "is" : "is not";
    text += " among the clock sources offered (" +
            (findings.AvailableClockSources.empty() ? std::string("list not readable")
                                                    : findings.AvailableClockSources) +
            ")\n";
  }
  text += std::string(kLabelIndent, ' ');
  // A mark that was found wins over the rest. Without one, an empty LogUnavailable means the log
  // was read, so the absence of a mark is a finding; otherwise it is unknown and the reason is
  // given.
  if (findings.UnstableMark) {
    text += "the kernel log says \"" + *findings.UnstableMark + "\"\n";
  } else if (findings.LogUnavailable.empty()) {
    text += "the kernel log does not mark the counter unstable\n";
  } else {
    text += "unstable mark not known: " + findings.LogUnavailable + "\n";
  }
  return text;
}

std::string TextClockVerdict(const tscrate::ClockVerdict& verdict) {
  std::string text = "Clock verdict:      " + Wrapped(VerdictLine(verdict), kLabelIndent) + "\n";
  for (const tscrate::ClockCheck& check : verdict.Checks) {
    text += CheckLine(check);
  }
  // A complete verdict may lack a check for good (a refusal ends the checks), an incomplete one
  // only for now.
  if (!verdict.Complete) {
    // A check missing from Checks is listed by its key. Only keys in kClockCheckKeys are looked
    // for, so a new check must be added there to show as not run yet.
    for (const char* key : kClockCheckKeys) {
      const bool run =
          std::any_of(verdict.Checks.begin(), verdict.Checks.end(),
                      [key](const tscrate::ClockCheck& check) { return check.Key == key; });
      if (!run) {
        text += "  " + Padded(key, kNameWidth) + "not run yet\n";
      }
    }
  }
  // Prepared before the branch because the first rate's source is shown whether or not the counter
  // is trusted; empty when no source is named.
  const std::string firstRate = verdict.StartingRateSource.empty()
                                    ? std::string()
                                    : " (first rate from " + verdict.StartingRateSource + ")";
  // Depends on Trusted alone, so a verdict trusted so far but incomplete also gets its rate and
  // drift.
  if (verdict.Trusted) {
    text += "Clocks' rate:       " + FourDecimalsNumber(verdict.RateHz) + " Hz" + firstRate + "\n";
    text += "Clocks' drift:      " + std::to_string(verdict.LastDriftNanoseconds) +
            " ns from CLOCK_MONOTONIC at the last re-anchoring\n";
  } else {
    text += "Clocks' rate:       " +
            Wrapped("none: the clocks read clock_gettime" + firstRate, kLabelIndent) + "\n";
  }
  return text;
}

}  // namespace cli
