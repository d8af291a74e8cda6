#pragma once
// The command line of cpu-frequency-cli: a pure function from the arguments to the options, or
// to a one-line error that names the argument at fault.

#include <string>
#include <variant>
#include <vector>

namespace cli {

enum class MeasurementMethod { Precise, Classic };

// What the results are written as: the terminal's text, one JSON document, or metrics.
enum class OutputFormat { Text, Json, OpenMetrics };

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
  bool Help = false;
  bool Version = false;
};

inline constexpr int kMostTests = 1000;
// The shortest wait of one test, in seconds.
inline constexpr long double kShortestWaitSeconds = 0.001L;

struct ArgumentError {
  std::string Message;  // one line, without the program's name
};

// arguments: the command line without the program's name. "--name value" and "--name=value"
// both work; a later option overrides an earlier one.
std::variant<Options, ArgumentError> ParseArguments(const std::vector<std::string>& arguments);

// The text of --help.
std::string UsageText();

}  // namespace cli
