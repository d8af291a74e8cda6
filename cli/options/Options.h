#pragma once
// The command line of cpu-frequency-cli: a pure function from the arguments to the options, or
// to a one-line error that names the argument at fault.

#include <string>
#include <variant>
#include <vector>

namespace cli {

enum class MeasurementMethod { Precise, Classic };

// What the results are written as: the terminal's text, one JSON document, or metrics; and with
// --watch, records: CSV or JSON Lines, one line per CPU per interval.
enum class OutputFormat { Text, Json, OpenMetrics, Csv, Jsonl };

// What --plot draws its picture as, by its file's extension.
enum class PlotFormat { Svg, Png, Pdf };

struct Options {
  long double Seconds = 1;  // the wait of one test
  int Tests = 5;
  MeasurementMethod Method = MeasurementMethod::Precise;
  bool CoreClock = false;
  OutputFormat Format = OutputFormat::Text;  // --json and --format choose it, the later wins
  bool Sources = false;                      // every source of the rate beside the measurement
  bool AllCpus = false;    // each CPU's rate and its counter's offset from the first CPU's
  bool Clock = false;      // the verdict on the library's clocks, once every check has run
  std::string OutputPath;  // --output: written whole or not at all; empty for standard output
  std::string PlotPath;    // --plot: the run's picture, written whole or not at all; empty: none
  PlotFormat Plot = PlotFormat::Svg;  // by PlotPath's extension
  // --watch: every CPU's core clock, interval after interval, until Count intervals are done (0:
  // until Ctrl-C).
  bool Watch = false;
  long double IntervalSeconds = 1;
  long long Count = 0;
  bool Help = false;
  bool Version = false;
};

inline constexpr int kMostTests = 1000;
// The shortest wait of one test, in seconds.
inline constexpr long double kShortestWaitSeconds = 0.001L;
// The range of --interval, in seconds: below a tenth of a second the kernel's figures have not
// moved and the counts' resolution and the redraw make up much of it; a day at most.
inline constexpr long double kShortestIntervalSeconds = 0.1L;
inline constexpr long double kLongestIntervalSeconds = 86400;
inline constexpr long long kMostIntervals = 1000000000;

struct ArgumentError {
  std::string Message;  // one line, without the program's name
};

// arguments: the command line without the program's name. "--name value" and "--name=value"
// both work; a later option overrides an earlier one.
std::variant<Options, ArgumentError> ParseArguments(const std::vector<std::string>& arguments);

// The text of --help.
std::string UsageText();

}  // namespace cli
