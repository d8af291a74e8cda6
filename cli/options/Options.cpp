/*
 * Turns the program's arguments into an Options, or into one ArgumentError, and holds the help
 * text. ParseArguments looks each name up first in SetterFor, for flags, then in ReaderFor, for
 * options that take a value, and calls the function it gets back. A reader checks its value on its
 * own and writes to the Options once the value has passed. How options fit together is left to
 * CheckCombination, which runs after the last argument because options may come in any order.
 * Nothing is kept between calls: the Options being filled and the list of names are locals.
 */
#include "cli/options/Options.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <optional>
#include <variant>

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
  // The sign bit is tested, not value < 0, so that a negative number too small for long double,
  // which reads as -0, is refused here as well. A plain "0" is caught by value == 0. "1e-5000"
  // also reads as 0 but has BelowRange set, so it goes on to the next check and is called less
  // than 0.001 seconds, which describes it better.
  if (std::signbit(value) || (value == 0 && !reading->BelowRange)) {
    return ArgumentError{name + ": " + Quoted(text) + " is not above 0"};
  }
  // Below a millisecond the clock's and the counter's own read times make up much of the wait,
  // and the results scatter by tens of percent while looking precise.
  if (value < kShortestWaitSeconds) {
    return ArgumentError{name + ": " + Quoted(text) + " is less than 0.001 seconds"};
  }
  // A number beyond long double's range arrives as +infinity, which compares greater than the
  // limit, so "1e5000" ends here with no check of its own.
  if (value > kLongestWaitSeconds) {
    return ArgumentError{name + ": " + Quoted(text) + " is more than " +
                         std::to_string(tscrate::kLongestWait.count()) + " seconds"};
  }
  options.Seconds = value;
  return std::nullopt;
}

// A whole number from lowest to highest, or the error that names the option and its text.
std::variant<long long, ArgumentError> WholeNumberIn(const std::string& name,
                                                     const std::string& text, long long lowest,
                                                     long long highest) {
  // IntegerText clamps instead of failing, so with lowest 1 and highest 1000 the text
  // "99999999999999999999" comes back as the largest long long and is refused below as more than
  // 1000. The message quotes the text as typed, not the clamped number.
  const std::optional<long long> value = IntegerText(text);
  if (!value) {
    return ArgumentError{name + ": " + Quoted(text) + " is not a whole number"};
  }
  if (*value < lowest) {
    return ArgumentError{name + ": " + Quoted(text) + " is less than " + std::to_string(lowest)};
  }
  if (*value > highest) {
    return ArgumentError{name + ": " + Quoted(text) + " is more than " + std::to_string(highest)};
  }
  return *value;
}

std::optional<ArgumentError> ReadTests(const std::string& name, const std::string& text,
                                       Options& options) {
  const auto value = WholeNumberIn(name, text, 1, kMostTests);
  if (const auto* error = std::get_if<ArgumentError>(&value)) {
    return *error;
  }
  // The cast loses nothing: the value is already held between 1 and kMostTests, 1000, which fits
  // an int.
  options.Tests = static_cast<int>(std::get<long long>(value));
  return std::nullopt;
}

std::optional<ArgumentError> ReadInterval(const std::string& name, const std::string& text,
                                          Options& options) {
  const std::optional<DecimalReading> reading = DecimalText(text);
  if (!reading) {
    return ArgumentError{name + ": " + Quoted(text) + " is not a number"};
  }
  const long double value = reading->Value;
  // Unlike ReadSeconds, this needs no check for sign or zero: "-1", "0" and a number too small for
  // long double all compare less than kShortestIntervalSeconds and share its message. +infinity
  // falls to the upper limit.
  if (value < kShortestIntervalSeconds) {
    return ArgumentError{name + ": " + Quoted(text) + " is less than 0.1 seconds"};
  }
  if (value > kLongestIntervalSeconds) {
    return ArgumentError{name + ": " + Quoted(text) + " is more than 86400 seconds (a day)"};
  }
  options.IntervalSeconds = value;
  return std::nullopt;
}

std::optional<ArgumentError> ReadCount(const std::string& name, const std::string& text,
                                       Options& options) {
  // Starts at 1 because 0 is what Count holds when --count is not given, meaning no end: "--count
  // 0" is refused rather than read as that.
  const auto value = WholeNumberIn(name, text, 1, kMostIntervals);
  if (const auto* error = std::get_if<ArgumentError>(&value)) {
    return *error;
  }
  options.Count = std::get<long long>(value);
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

// Accepts a format whether or not it fits the rest of the line: "--format csv" may come before the
// --watch it needs, so that is judged in CheckCombination. A new format needs its name here, in
// the error below, in FormatName and in UsageText.
std::optional<ArgumentError> ReadFormat(const std::string& name, const std::string& text,
                                        Options& options) {
  if (text == "text") {
    options.Format = OutputFormat::Text;
  } else if (text == "json") {
    options.Format = OutputFormat::Json;
  } else if (text == "openmetrics") {
    options.Format = OutputFormat::OpenMetrics;
  } else if (text == "csv") {
    options.Format = OutputFormat::Csv;
  } else if (text == "jsonl") {
    options.Format = OutputFormat::Jsonl;
  } else {
    return ArgumentError{name + ": " + Quoted(text) +
                         " is none of text, json, openmetrics, csv, jsonl"};
  }
  return std::nullopt;
}

std::optional<ArgumentError> ReadOutput(const std::string& name, const std::string& text,
                                        Options& options) {
  // An empty OutputPath stands for standard output, so "--output=" has to be an error, or it would
  // quietly count as not given.
  if (text.empty()) {
    return ArgumentError{name + " needs a file name"};
  }
  options.OutputPath = text;
  return std::nullopt;
}

// The format by the file's extension, in either case: .svg, .png or .pdf.
std::optional<ArgumentError> ReadPlot(const std::string& name, const std::string& text,
                                      Options& options) {
  // An empty PlotPath means no picture, and CheckCombination relies on that to tell whether --plot
  // was given.
  if (text.empty()) {
    return ArgumentError{name + " needs a file name"};
  }
  // Finds the last dot or path separator, whichever comes later, so that a dot in a folder's name
  // is not taken for an extension. "runs.v2/out.PNG" stops at the second dot and gives ".PNG";
  // "runs.svg/out" stops at the slash and gives an empty extension, which is refused below.
  const auto dot = text.find_last_of("./\\");
  std::string extension = dot == std::string::npos || text[dot] != '.' ? "" : text.substr(dot);
  for (char& c : extension) {
    // std::tolower takes an int that must be EOF or fit an unsigned char; where char is signed, a
    // byte of a UTF-8 name would be negative without the inner cast.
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

// Null means that the name takes no value or is unknown. Names are compared whole, so "--sec" is
// not found. An option added here also belongs in UsageText and, if a watch has no use for it, in
// kOneRunOptions.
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
  if (name == "--interval") {
    return ReadInterval;
  }
  if (name == "--count") {
    return ReadCount;
  }
  return nullptr;
}

using FlagSetter = void (*)(Options&);

// The lambdas capture nothing, which is what lets them convert to a plain function pointer; one
// that captured would not compile here. ParseArguments asks here before ReaderFor, so a name in
// both would count as a flag.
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
  if (name == "--watch") {
    return [](Options& options) { options.Watch = true; };
  }
  // ParseArguments returns before its loop when an argument is exactly a help or version name, so
  // these entries serve the forms with a value: "--help=1" is answered with "takes no value"
  // instead of "unknown option".
  if (name == "--help" || name == "-h") {
    return [](Options& options) { options.Help = true; };
  }
  if (name == "--version") {
    return [](Options& options) { options.Version = true; };
  }
  return nullptr;
}

// The options a watch has no use for: each measures the counter's rate once, which the watch
// does not report. Given with --watch they are refused, not ignored.
constexpr const char* kOneRunOptions[] = {"--seconds", "--tests",    "--method", "--core-clock",
                                          "--sources", "--all-cpus", "--clock",  "--json"};

// The names come as ParseArguments split them, without "=value", so "--interval=2" is found as
// "--interval".
bool Given(const std::vector<std::string>& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// The reverse of ReadFormat, for messages that name the format, so both must spell each one alike.
// The switch has no default, so compilers that warn about unhandled enumerators can point out a
// new one.
std::string FormatName(OutputFormat format) {
  switch (format) {
    case OutputFormat::Text:
      return "text";
    case OutputFormat::Json:
      return "json";
    case OutputFormat::OpenMetrics:
      return "openmetrics";
    case OutputFormat::Csv:
      return "csv";
    case OutputFormat::Jsonl:
      return "jsonl";
  }
  return "text";
}

// The combinations that make no sense, once every option is read: names are the options given.
std::optional<ArgumentError> CheckCombination(const Options& options,
                                              const std::vector<std::string>& names) {
  // Judged by the format that won, not by each one given: "--format csv --format text" without
  // --watch passes.
  const bool records = options.Format == OutputFormat::Csv || options.Format == OutputFormat::Jsonl;
  if (!options.Watch) {
    // Looks at the names given because the values cannot tell: "--interval 1" leaves
    // IntervalSeconds at 1, just as its default does.
    for (const char* name : {"--interval", "--count"}) {
      if (Given(names, name)) {
        return ArgumentError{std::string(name) + " needs --watch"};
      }
    }
    if (records) {
      return ArgumentError{"--format " + FormatName(options.Format) +
                           " needs --watch (its records are one per CPU per interval)"};
    }
    return std::nullopt;
  }
  // Goes by names too, so a flag counts even when a later option undid it: "--watch --json
  // --format csv" is refused for --json, although Format ends as Csv.
  for (const char* name : kOneRunOptions) {
    if (Given(names, name)) {
      return ArgumentError{"--watch cannot be combined with " + std::string(name)};
    }
  }
  if (!options.PlotPath.empty()) {
    return ArgumentError{"--watch cannot be combined with --plot (its picture is of one run)"};
  }
  if (options.Format == OutputFormat::Json) {
    return ArgumentError{
        "--watch cannot be combined with --format json (one document at the end): use "
        "--format jsonl"};
  }
  // By now Format is Text, Csv, Jsonl or OpenMetrics. This check and the next pair them with
  // OutputPath: OpenMetrics must have one and the other three must not.
  if (options.Format == OutputFormat::OpenMetrics && options.OutputPath.empty()) {
    return ArgumentError{
        "--watch --format openmetrics needs --output FILE, rewritten every "
        "interval"};
  }
  if (options.Format != OutputFormat::OpenMetrics && !options.OutputPath.empty()) {
    return ArgumentError{
        "--watch --output needs --format openmetrics: the records and the "
        "table go to standard output (redirect it to log them)"};
  }
  return std::nullopt;
}

}  // namespace

// Stops at the first argument it cannot use, reading from the left, so one error is reported
// however many there are. Each occurrence of a repeated option is checked before the later one
// wins: "--tests 0 --tests 5" fails on the 0.
std::variant<Options, ArgumentError> ParseArguments(const std::vector<std::string>& arguments) {
  Options options;
  // --help and --version win over everything else on the line, bad arguments included.
  for (const std::string& argument : arguments) {
    // Compares whole arguments without regard to their place, so "--output --help" sets Help
    // rather than naming a file. The loop runs on after a match, so both flags are set when both
    // are given.
    options.Help = options.Help || argument == "--help" || argument == "-h";
    options.Version = options.Version || argument == "--version";
  }
  if (options.Help || options.Version) {
    return options;
  }
  std::vector<std::string> names;  // the options given, for the combinations refused
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    const auto equals = argument.find('=');
    // The first '=' splits, so "--output=a=b" gives the value "a=b". Without the leading "--" the
    // argument stays whole: "x=1" and "-h=1" are looked up as they stand and found in neither
    // table.
    const bool joined = argument.rfind("--", 0) == 0 && equals != std::string::npos;
    const std::string name = joined ? argument.substr(0, equals) : argument;
    names.push_back(name);

    if (const FlagSetter setter = SetterFor(name)) {
      if (joined) {
        return ArgumentError{name + " takes no value"};
      }
      setter(options);
      continue;
    }
    const ValueReader reader = ReaderFor(name);
    if (reader == nullptr) {
      // The size check sends a lone "-" to the second message, along with words such as "out.txt";
      // "-5" and "--foo" get the first.
      if (argument.rfind("-", 0) == 0 && argument.size() > 1) {
        return ArgumentError{"unknown option " + Quoted(name)};
      }
      return ArgumentError{"unexpected argument " + Quoted(argument)};
    }
    std::string value;
    if (joined) {
      value = argument.substr(equals + 1);
    } else if (i + 1 < arguments.size()) {
      // Takes the next argument whatever it looks like, so "--tests -3" reaches ReadTests and is
      // refused as less than 1, and "--output --json" names a file "--json". The increment keeps
      // the loop from reading the value again as an option.
      value = arguments[++i];
    } else {
      return ArgumentError{name + " needs a value"};
    }
    if (std::optional<ArgumentError> error = reader(name, value, options)) {
      return *error;
    }
  }
  if (std::optional<ArgumentError> error = CheckCombination(options, names)) {
    return *error;
  }
  return options;
}

// One part of the text is not fixed: the reference clock's name, from tscrate. The std::string
// around it is what makes the + signs work, since two literals cannot be added. Ranges, defaults
// and format names are repeated here by hand, so a change to kMostTests, kMostIntervals,
// tscrate::kLongestWait or a default in Options has to be made in this text too.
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
         "  --watch           instead of the counter's rate: every CPU's core clock,\n"
         "                    interval after interval, each from the best source the\n"
         "                    machine and your privileges give (APERF/MPERF through perf's\n"
         "                    msr PMU or /dev/cpu/N/msr, the PMU's cycles, the kernel's\n"
         "                    cpuinfo_avg_freq or scaling_cur_freq, Windows' performance\n"
         "                    counter); a source refused is said once, with what would open\n"
         "                    it. A CPU with none gets the active estimate of --core-clock,\n"
         "                    on all such CPUs at once, which loads each fully for half of\n"
         "                    every interval (at most 10 s). On a terminal, a live table\n"
         "                    grouped by kind of core (Windows' console: the table printed\n"
         "                    interval after interval); Ctrl-C ends it with the summary,\n"
         "                    min, mean and max of every CPU and group\n"
         "  --interval S      seconds between the watch's samples, 0.1 to 86400 (default 1)\n"
         "  --count N         intervals to watch, 1 to 1000000000 (default: until Ctrl-C)\n"
         "  --json            print one JSON document instead of text (same as --format json)\n"
         "  --format F        text (default), json, or openmetrics: metrics for Prometheus;\n"
         "                    with --watch: csv or jsonl, a record per CPU per interval\n"
         "                    (clocks in Hz, an RFC 3339 time and the seconds since the\n"
         "                    start, the source named), flushed every interval; or\n"
         "                    openmetrics with --output FILE, rewritten every interval\n"
         "  --output FILE     write the results to FILE, whole or not at all: into a\n"
         "                    temporary file in the same folder, made before measuring,\n"
         "                    then renamed over FILE, whose mode, owner and group it\n"
         "                    keeps; a link to a file is replaced, not followed. A\n"
         "                    device, FIFO or socket, named directly or through links\n"
         "                    (/dev/null, /dev/stdout), is written to as a stream\n"
         "                    instead, never replaced\n"
         "  --plot FILE       also draw the run when it ends: each test's rate with its\n"
         "                    uncertainty against the mean and the standard deviation;\n"
         "                    each CPU's rate and offset bounds with --all-cpus; the\n"
         "                    clocks' drift over the wait with --clock. SVG, PNG or PDF\n"
         "                    by FILE's extension, written whole or not at all, as the\n"
         "                    results' file is. Linux only: the Windows build has no\n"
         "                    cairo to draw with\n"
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
         "verdict that does not trust the counter are what the machine is, not failures.\n"
         "A watch: 0 when its count is done or Ctrl-C ends it, 1 when the CPUs cannot be\n"
         "read or its output is lost, 2 bad arguments.\n"
         "\n"
         "Examples:\n"
         "  cpu-frequency-cli --watch                  the live table, until Ctrl-C\n"
         "    Core clocks every 1.0 s, interval 4, 07:43:36 UTC   (Ctrl-C ends)\n"
         "    all CPUs, 15 CPUs:  now min 3325.2  mean 3354.1  max 3359.1 MHz\n"
         "      CPU 0         3325.2 MHz              active   (history)\n"
         "      CPUs 1-14     3359.7 MHz              active   (history)\n"
         "  cpu-frequency-cli --watch --count 3 --interval 0.5 --format jsonl\n"
         "    {\"time\":\"2026-12-18T07:38:39.379Z\",\"seconds\":0.0,\"cpu\":0,\n"
         "     \"core_type\":\"all\",\"source\":\"active\",\"state\":\"active\",\n"
         "     \"clock_hz\":3193590797.4,\"clock_uncertainty_hz\":1500000.0,...}\n"
         "  cpu-frequency-cli --watch --format csv > clocks.csv\n"
         "    time,seconds,cpu,core_type,source,state,clock_hz,...\n"
         "    2026-12-18T07:38:41.750Z,0.000,0,all,msr_pmu,clock,2100000000.00,...\n"
         "  cpu-frequency-cli --watch --format openmetrics --output cores.prom\n"
         "    cpu_frequency_core_clock_hertz{cpu=\"0\",core_type=\"all\",\n"
         "      source=\"active\"} 3.19e+09\n";
}

}  // namespace cli
