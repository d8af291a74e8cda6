#include "cli/options/Options.h"

#include <cctype>
#include <cmath>
#include <optional>

#include "cli/options/NumberArguments.h"
#include "tscrate/RateMeasurement.h"

namespace cli {

namespace {

// The longest wait the library measures.
constexpr long double kLongestWaitSeconds = static_cast<long double>(tscrate::kLongestWait.count());

std::string Quoted(const std::string& text) {
  return "'" + text + "'";
}

std::optional<ArgumentError> ReadSeconds(const std::string& name, const std::string& text,
                                         Options& options) {
  const std::optional<DecimalReading> reading = DecimalText(text);
  if (!reading) {
    return ArgumentError{name + ": " + Quoted(text) + " is not a number"};
  }
  const long double value = reading->Value;
  if (std::signbit(value) || (value == 0 && !reading->BelowRange)) {
    return ArgumentError{name + ": " + Quoted(text) + " is not above 0"};
  }
  // Below a millisecond the clock's and the counter's own read times make up much of the wait,
  // and the results scatter by tens of percent while looking precise.
  if (value < kShortestWaitSeconds) {
    return ArgumentError{name + ": " + Quoted(text) + " is less than 0.001 seconds"};
  }
  if (value > kLongestWaitSeconds) {
    return ArgumentError{name + ": " + Quoted(text) + " is more than " +
                         std::to_string(tscrate::kLongestWait.count()) + " seconds"};
  }
  options.Seconds = value;
  return std::nullopt;
}

std::optional<ArgumentError> ReadTests(const std::string& name, const std::string& text,
                                       Options& options) {
  const std::optional<long long> value = IntegerText(text);
  if (!value) {
    return ArgumentError{name + ": " + Quoted(text) + " is not a whole number"};
  }
  if (*value < 1) {
    return ArgumentError{name + ": " + Quoted(text) + " is less than 1"};
  }
  if (*value > kMostTests) {
    return ArgumentError{name + ": " + Quoted(text) + " is more than " +
                         std::to_string(kMostTests)};
  }
  options.Tests = static_cast<int>(*value);
  return std::nullopt;
}

std::optional<ArgumentError> ReadMethod(const std::string& name, const std::string& text,
                                        Options& options) {
  if (text == "precise") {
    options.Method = MeasurementMethod::Precise;
  } else if (text == "classic") {
    options.Method = MeasurementMethod::Classic;
  } else {
    return ArgumentError{name + ": " + Quoted(text) + " is neither precise nor classic"};
  }
  return std::nullopt;
}

std::optional<ArgumentError> ReadFormat(const std::string& name, const std::string& text,
                                        Options& options) {
  if (text == "text") {
    options.Format = OutputFormat::Text;
  } else if (text == "json") {
    options.Format = OutputFormat::Json;
  } else if (text == "openmetrics") {
    options.Format = OutputFormat::OpenMetrics;
  } else {
    return ArgumentError{name + ": " + Quoted(text) + " is none of text, json, openmetrics"};
  }
  return std::nullopt;
}

std::optional<ArgumentError> ReadOutput(const std::string& name, const std::string& text,
                                        Options& options) {
  if (text.empty()) {
    return ArgumentError{name + " needs a file name"};
  }
  options.OutputPath = text;
  return std::nullopt;
}

// The format by the file's extension, in either case: .svg, .png or .pdf.
std::optional<ArgumentError> ReadPlot(const std::string& name, const std::string& text,
                                      Options& options) {
  if (text.empty()) {
    return ArgumentError{name + " needs a file name"};
  }
  const auto dot = text.find_last_of("./\\");
  std::string extension = dot == std::string::npos || text[dot] != '.' ? "" : text.substr(dot);
  for (char& c : extension) {
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  if (extension == ".svg") {
    options.Plot = PlotFormat::Svg;
  } else if (extension == ".png") {
    options.Plot = PlotFormat::Png;
  } else if (extension == ".pdf") {
    options.Plot = PlotFormat::Pdf;
  } else {
    return ArgumentError{name + ": " + Quoted(text) + " ends in none of .svg, .png, .pdf"};
  }
  options.PlotPath = text;
  return std::nullopt;
}

using ValueReader = std::optional<ArgumentError> (*)(const std::string&, const std::string&,
                                                     Options&);

ValueReader ReaderFor(const std::string& name) {
  if (name == "--seconds") {
    return ReadSeconds;
  }
  if (name == "--tests") {
    return ReadTests;
  }
  if (name == "--method") {
    return ReadMethod;
  }
  if (name == "--format") {
    return ReadFormat;
  }
  if (name == "--output") {
    return ReadOutput;
  }
  if (name == "--plot") {
    return ReadPlot;
  }
  return nullptr;
}

using FlagSetter = void (*)(Options&);

FlagSetter SetterFor(const std::string& name) {
  if (name == "--core-clock") {
    return [](Options& options) { options.CoreClock = true; };
  }
  if (name == "--json") {
    // As --format json: a later --format overrides it, and it overrides an earlier one.
    return [](Options& options) { options.Format = OutputFormat::Json; };
  }
  if (name == "--sources") {
    return [](Options& options) { options.Sources = true; };
  }
  if (name == "--all-cpus") {
    return [](Options& options) { options.AllCpus = true; };
  }
  if (name == "--clock") {
    return [](Options& options) { options.Clock = true; };
  }
  if (name == "--help" || name == "-h") {
    return [](Options& options) { options.Help = true; };
  }
  if (name == "--version") {
    return [](Options& options) { options.Version = true; };
  }
  return nullptr;
}

}  // namespace

std::variant<Options, ArgumentError> ParseArguments(const std::vector<std::string>& arguments) {
  Options options;
  // --help and --version win over everything else on the line, bad arguments included.
  for (const std::string& argument : arguments) {
    options.Help = options.Help || argument == "--help" || argument == "-h";
    options.Version = options.Version || argument == "--version";
  }
  if (options.Help || options.Version) {
    return options;
  }
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    const auto equals = argument.find('=');
    const bool joined = argument.rfind("--", 0) == 0 && equals != std::string::npos;
    const std::string name = joined ? argument.substr(0, equals) : argument;

    if (const FlagSetter setter = SetterFor(name)) {
      if (joined) {
        return ArgumentError{name + " takes no value"};
      }
      setter(options);
      continue;
    }
    const ValueReader reader = ReaderFor(name);
    if (reader == nullptr) {
      if (argument.rfind("-", 0) == 0 && argument.size() > 1) {
        return ArgumentError{"unknown option " + Quoted(name)};
      }
      return ArgumentError{"unexpected argument " + Quoted(argument)};
    }
    std::string value;
    if (joined) {
      value = argument.substr(equals + 1);
    } else if (i + 1 < arguments.size()) {
      value = arguments[++i];
    } else {
      return ArgumentError{name + " needs a value"};
    }
    if (std::optional<ArgumentError> error = reader(name, value, options)) {
      return *error;
    }
  }
  return options;
}

std::string UsageText() {
  return "Usage: cpu-frequency-cli [options]\n"
         "Measures the rate of the processor's time-stamp counter against the kernel's clock\n"
         "(" +
         std::string(tscrate::ReferenceClock()) +
         ") and prints each test, the mean and the standard deviation.\n"
         "\n"
         "  --seconds S       wait of one test in seconds, 0.001 to 1000000 (default 1)\n"
         "  --tests N         number of tests, 1 to 1000 (default 5)\n"
         "  --method M        precise: many fenced samples through the wait, fitted by least\n"
         "                    squares (default); classic: the window program's test series\n"
         "  --core-clock      also estimate the clock the cores run at under load\n"
         "  --sources         also list every figure the machine gives for the counter's\n"
         "                    rate, how far each lies from the measurement, and the rate\n"
         "                    in true seconds when the system clock is synchronized\n"
         "  --all-cpus        also measure every CPU's counter, all CPUs at once: S, and\n"
         "                    S again for CPUs too disturbed to give a rate; then each\n"
         "                    counter's offset from the first CPU's, in about log2(CPUs)\n"
         "                    rounds of exchanges at once, some 15 ms a round\n"
         "  --clock           also give the verdict of libtscrate's clocks: whether the\n"
         "                    counter can stand in for the system clock, each check behind\n"
         "                    it, the rate the clocks use and their last drift from\n"
         "                    CLOCK_MONOTONIC (waits about 1 s for it, at most 5 s)\n"
         "  --json            print one JSON document instead of text (same as --format json)\n"
         "  --format F        text (default), json, or openmetrics: metrics for Prometheus\n"
         "  --output FILE     write the results to FILE, whole or not at all: into a\n"
         "                    temporary file in the same folder, made before measuring,\n"
         "                    then renamed over FILE, whose mode, owner and group it\n"
         "                    keeps; a link to a file is replaced, not followed. A\n"
         "                    device, FIFO or socket, named directly or through links\n"
         "                    (/dev/null, /dev/stdout), is written to as a stream\n"
         "                    instead, never replaced\n"
         "  --plot FILE       also draw the run when it ends: each test's rate with its\n"
         "                    uncertainty against the mean and the standard deviation; with\n"
         "                    --all-cpus each CPU's rate and offset bounds; with --clock the\n"
         "                    clocks' drift over the wait. SVG, PNG or PDF by FILE's\n"
         "                    extension, written whole or not at all as --output is.\n"
         "                    Linux only: the Windows build has no cairo to draw with\n"
         "  --help, -h        print this text and do nothing else\n"
         "  --version         print the program's version and do nothing else\n"
         "\n"
         "S takes a point as its decimal separator (0.25), whatever the locale. The JSON\n"
         "output writes a point too; the text output writes the locale's decimal\n"
         "separator, as the window does.\n"
         "\n"
         "Exit status: 0 done; 1 a part asked for was not got, or the writing of the\n"
         "results failed; 2 bad arguments. A part not got is a failed test, a core clock\n"
         "not measured, a CPU whose rate or offset was not measured, a clocks' verdict\n"
         "not complete after 5 s: a line on standard error says which, and the other parts\n"
         "are still measured and written. A CPU offline or not for this process, a source\n"
         "of the rate this machine does not give, a system clock not synchronized, and a\n"
         "verdict that does not trust the counter are what the machine is, not failures.\n";
}

}  // namespace cli
