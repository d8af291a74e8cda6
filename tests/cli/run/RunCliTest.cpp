/*
 * Runs the command line program from its arguments to its exit status, with scripted counters in
 * place of the processor's, and compares what it writes to the result stream and the error stream.
 * A test sets up the scripted machine, calls the fixture's Run, then reads the status, the two
 * streams and the scripts' call counts, which show whether a method was touched. Streams are
 * emptied at the start of a run, while the scripts keep their settings and counts from one run to
 * the next within a test. The cases go from refused arguments through the text, JSON and metrics
 * reports to progress, failed measurements and output that cannot be written.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "cli/run/Run.h"
#include "platform/NumberText.h"
#include "tests/engine/MachineUnderTest.h"
#include "tests/engine/ScriptedHost.h"
#include "tests/support/ScriptedMachine.h"

namespace {

using testing_support::ScriptedHost;
using testing_support::ScriptedMachine;

// Moves on by one character after a match, not by the length of the piece, so overlapping matches
// count too: "aa" is found twice in "aaa".
int CountOf(const std::string& text, const std::string& piece) {
  int count = 0;
  for (auto at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) {
    ++count;
  }
  return count;
}

// The whole program on scripts: a steady 2 GHz machine for the classic method, 3 GHz precise
// counters, fixed context, and a core that adds 4 times per simulated nanosecond (the scripted
// host's own).
struct RunCliTest : ::testing::Test {
  // The separator is set outside the fixture's own members, so it is set again for each test; the
  // expected numbers are all written with a point.
  RunCliTest() {
    platform::SetDecimalSeparator('.');
    // This source is what lets the context line call the clock independent of the time-stamp
    // counter.
    counters.SetClockSource("hpet");
    counters.DeclareInvariantCounter();
  }

  int Run(const std::vector<std::string>& arguments) { return Run(arguments, out); }
  // Empties out even when the run writes to another stream, so a check on out never sees an
  // earlier run's text. The scripted host stands in for the machine only until this returns.
  int Run(const std::vector<std::string>& arguments, std::ostream& output) {
    out.str("");
    errors.str("");
    const testing_support::MachineUnderTest underCalls(counters);
    return cli::RunCli(arguments, machine, output, errors, toTerminal, cli::SteadyClockNow,
                       cli::RunInTurn);
  }

  // Read by the classic method only; a precise run leaves its CycleReadCount at 0.
  ScriptedMachine machine;
  ScriptedHost counters;
  // Read at each Run, so a test can change it between two runs.
  bool toTerminal = false;
  std::ostringstream out;
  std::ostringstream errors;
};

TEST_F(RunCliTest, BadArgumentsExitWithStatusTwoAndOneLine) {
  // Each row must begin with the option at fault, since the message is searched for arguments[0].
  // The rows cover a value that is no number, zero, a negative, one too large, an unknown option,
  // an unknown method and a missing value.
  const std::vector<std::vector<std::string>> rows = {
      {"--seconds", "abc"}, {"--seconds", "0"}, {"--seconds", "-2"}, {"--tests", "1001"},
      {"--bogus"},          {"--method", "x"},  {"--tests"},
  };
  for (const auto& arguments : rows) {
    EXPECT_EQ(Run(arguments), 2) << arguments[0];  // as --help and the man page give it
    EXPECT_EQ(out.str(), "") << arguments[0];
    const std::string message = errors.str();
    // A backward search from position 0 can match only at the start, so this asks whether the
    // message begins with the program's name.
    EXPECT_EQ(message.rfind("cpu-frequency-cli: ", 0), 0u) << message;
    EXPECT_NE(message.find(arguments[0]), std::string::npos) << message;
    EXPECT_EQ(CountOf(message, "\n"), 1) << message;
  }
  EXPECT_EQ(counters.PinCalls, 0);  // nothing was measured
}

TEST_F(RunCliTest, HelpAndVersionPrintAndMeasureNothing) {
  EXPECT_EQ(Run({"--help"}), cli::kExitDone);
  EXPECT_NE(out.str().find("--core-clock"), std::string::npos);
  EXPECT_EQ(Run({"--version"}), cli::kExitDone);
  // Compares the whole output, so a further line or a missing line end fails too.
  EXPECT_EQ(out.str(), std::string("cpu-frequency-cli ") + CPUFREQ_VERSION + "\n");
  // The two counts cover both methods: the precise one pins its thread, the classic one reads the
  // machine's cycles.
  EXPECT_EQ(counters.PinCalls, 0);
  EXPECT_EQ(machine.CycleReadCount, 0);
}

TEST_F(RunCliTest, PreciseSeriesPrintsContextEachResultAndTheSummary) {
  ASSERT_EQ(Run({"--tests", "3", "--seconds", "0.01", "--core-clock"}), cli::kExitDone);
  const std::string text = out.str();
  EXPECT_NE(text.find("Clock source:       hpet (independent of the time-stamp counter)\n"),
            std::string::npos);
  EXPECT_NE(text.find("Method precise: 3 tests of 0.01 s\n"), std::string::npos);
  // Every bracket of the 0.01 s is a sample: one each 30 ns of the scripted counters.
  for (const char* line :
       {"Test 1: 3000000000.0000 Hz  +/- 0.0000 Hz (", "ppm), 333335 samples used, 0 rejected\n",
        "Test 3: 3000000000.0000 Hz"}) {
    // The first result is looked for in two pieces because the ppm figure between them is left
    // open. 0.01 s is 10,000,000 ns, about 333,333 brackets of 30 ns, so a change to the scripted
    // step changes the sample count expected here.
    EXPECT_NE(text.find(line), std::string::npos) << line;
  }
  // The line break in the piece counts only lines that begin with the word; the context printed
  // before them gives the first result one too.
  EXPECT_EQ(CountOf(text, "\nTest "), 3);
  // One joined piece, so the order of the three lines is checked as well. The core clock's value
  // is left open.
  EXPECT_NE(text.find("Mean:               3000000000.0000 Hz\n"
                      "Standard deviation: 0.0000 Hz = 0 ppm of the mean (population)\n"
                      "Core clock:         "),
            std::string::npos)
      << text;
  EXPECT_EQ(errors.str(), "");           // not a terminal: no progress line
  EXPECT_EQ(machine.CycleReadCount, 0);  // the classic time base was never built
}

// One test's deviation is 0 for want of a second result, not for perfect agreement: no report
// gives it.
TEST_F(RunCliTest, OneTestHasNoSpreadInAnyReport) {
  // Each format says it in its own way: text in words, JSON with null under keys that stay,
  // metrics by leaving the metric out.
  const struct {
    const char* format;
    std::vector<std::string> present;
    std::vector<std::string> absent;
  } rows[] = {
      {"text",
       {"Mean:               3000000000.0000 Hz\n"
        "Standard deviation: none, a single result has no spread\n"},
       {"ppm of the mean"}},
      {"json",
       {"\"mean_hz\": 3000000000.0,\n  \"standard_deviation_hz\": null,\n"
        "  \"standard_deviation_ppm\": null,\n"},
       {}},
      {"openmetrics",
       {"\ncpu_frequency_tsc_hertz 3e+09\n", "\ncpu_frequency_tsc_uncertainty_hertz "},
       {"cpu_frequency_tsc_deviation_hertz"}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.format);
    ASSERT_EQ(Run({"--tests", "1", "--seconds", "0.01", "--format", row.format}), cli::kExitDone);
    for (const std::string& piece : row.present) {
      EXPECT_NE(out.str().find(piece), std::string::npos) << piece << "\n" << out.str();
    }
    // Searched without a leading line break, so even a type line for the left out metric would
    // fail the row.
    for (const std::string& piece : row.absent) {
      EXPECT_EQ(out.str().find(piece), std::string::npos) << piece << "\n" << out.str();
    }
  }
}

TEST_F(RunCliTest, ThreadThatCannotBePinnedIsMeasuredAndSaysSo) {
  // With no CPU to pin to, the run still ends well; the text says so on the result's line and JSON
  // gives null for the CPU.
  counters.CpuToPin = -1;
  ASSERT_EQ(Run({"--tests", "1", "--seconds", "0.01"}), cli::kExitDone) << errors.str();
  EXPECT_NE(out.str().find("Test 1: 3000000000.0000 Hz"), std::string::npos) << out.str();
  EXPECT_NE(out.str().find(" rejected, thread not pinned\n"), std::string::npos) << out.str();
  ASSERT_EQ(Run({"--tests", "1", "--seconds", "0.01", "--json"}), cli::kExitDone);
  EXPECT_NE(out.str().find("\"pinned_cpu\": null"), std::string::npos) << out.str();
}

TEST_F(RunCliTest, ClassicSeriesPrintsTheWindowsResults) {
  ASSERT_EQ(Run({"--method", "classic", "--tests", "2", "--seconds", "0.01"}), cli::kExitDone);
  const std::string text = out.str();
  EXPECT_NE(text.find("Method classic: 2 tests of 0.01 s\n"), std::string::npos);
  // 2 GHz is the scripted machine's rate and 3 GHz the counters', so the figure itself shows which
  // of them was measured. The lines follow each other directly: a classic result has no
  // uncertainty or sample count.
  EXPECT_NE(text.find("Test 1: 2000000000.0000 Hz\nTest 2: 2000000000.0000 Hz\nMean:"),
            std::string::npos)
      << text;
  EXPECT_EQ(counters.PinCalls, 0);  // the precise counters were not touched
}

TEST_F(RunCliTest, JsonPrintsOneDocumentAndNoText) {
  ASSERT_EQ(Run({"--json", "--tests", "2", "--seconds", "0.01"}), cli::kExitDone);
  const std::string json = out.str();
  EXPECT_EQ(json.front(), '{');
  EXPECT_EQ(json.substr(json.size() - 2), "}\n");
  // The key is part of the piece, so the mean, written under mean_hz, is not counted: two tests
  // give two.
  EXPECT_EQ(CountOf(json, "\"frequency_hz\": 3000000000.0"), 2);
  EXPECT_EQ(json.find("Test 1"), std::string::npos);
  // A core clock that was not asked for keeps its key, with null as its value.
  EXPECT_NE(json.find("\"core_clock\": null"), std::string::npos);
}

TEST_F(RunCliTest, ProgressGoesToATerminalOnlyAndIsClearedAfterEachTest) {
  toTerminal = true;
  ASSERT_EQ(Run({"--tests", "2", "--seconds", "0.01"}), cli::kExitDone);
  const std::string progress = errors.str();
  // Both tests together take 0.02 s, yet the line says 1 s: a short remainder is not shown as 0.
  EXPECT_NE(progress.find("Test 1 of 2 (0.01 s each), about 1 s left"), std::string::npos);
  EXPECT_NE(progress.find("Test 2 of 2 (0.01 s each), about 1 s left"), std::string::npos);
  // The last four characters are the return to the line's start and the terminal's erase sequence,
  // so no progress text stays on the screen.
  EXPECT_EQ(progress.substr(progress.size() - 4), "\r\033[K");
  EXPECT_EQ(out.str().find("left"), std::string::npos);
}

// --all-cpus on four CPUs, on a clock that moves half a second at each step: the line shows from
// the third step on, on the terminal only, and never in the results.
TEST_F(RunCliTest, AllCpusProgressGoesToATerminalOnlyAndNeverIntoTheResults) {
  counters.Cpus = {0, 1, 2, 3};
  std::chrono::steady_clock::time_point now{};
  // Time moves only when the clock is read, so the lines drawn depend on the number of reads and
  // not on the speed of the computer running the test. One more read in the progress code can
  // change which lines appear.
  const cli::SteadyNow clock = [&now] { return now += std::chrono::milliseconds(500); };
  for (const char* format : {"text", "json", "openmetrics"}) {
    SCOPED_TRACE(format);
    const std::vector<std::string> arguments = {"--tests",    "2",        "--seconds", "0.01",
                                                "--all-cpus", "--format", format};
    // Emptied by hand because this run needs its own clock and so does not go through Run.
    out.str("");
    errors.str("");
    {
      const testing_support::MachineUnderTest underCalls(counters);
      ASSERT_EQ(cli::RunCli(arguments, machine, out, errors, true, clock, cli::RunInTurn),
                cli::kExitDone);
    }
    const std::string progress = errors.str();
    for (const char* line :
         {"\r\033[KMeasuring every CPU...", "\r\033[KMeasuring every CPU: 2 of 4 done",
          "\r\033[KComparing the CPUs' counters: 1 of 3 done, about 1 s left",
          "\r\033[KComparing the CPUs' counters: 3 of 3 done"}) {
      // Four CPUs make three comparisons, one for each CPU after the first, hence 3 of 3 beside 2
      // of 4.
      EXPECT_NE(progress.find(line), std::string::npos) << line << "\n" << progress;
    }
    EXPECT_EQ(progress.find("Measuring every CPU: 1 of 4"), std::string::npos);  // within 1 s
    EXPECT_EQ(progress.substr(progress.size() - 4), "\r\033[K");
    EXPECT_EQ(out.str().find(" done"), std::string::npos) << out.str();

    toTerminal = false;
    // The same arguments off a terminal must leave the error stream empty, whatever the format.
    ASSERT_EQ(Run(arguments), cli::kExitDone);
    EXPECT_EQ(errors.str(), "");
    toTerminal = true;
  }
}

TEST_F(RunCliTest, MeasurementErrorExitsWithStatusOneAfterWhatWasPrinted) {
  // Takes away what the classic method needs; the error stream is then compared whole, so the
  // reason is given once and alone.
  machine.HasCounter = false;
  EXPECT_EQ(Run({"--method", "classic"}), cli::kExitMeasurementFailed);
  EXPECT_EQ(errors.str(),
            "cpu-frequency-cli: The clock CLOCK_MONOTONIC_RAW is not available on this system.\n");

  // The precise method gives up on a machine too disturbed to measure: the test is listed with
  // the reason.
  counters.StallFromBracket = 16;
  counters.StallFromNanoseconds = 1000;
  // The machine still has no counter here, which does not matter to the precise method.
  EXPECT_EQ(Run({"--tests", "1", "--seconds", "0.01"}), cli::kExitMeasurementFailed);
  EXPECT_NE(out.str().find("Test 1 failed: Too many disturbed samples"), std::string::npos)
      << out.str();
  EXPECT_NE(out.str().find("Method precise"), std::string::npos);  // the context came first
  // The reason stands in the results beside its test, and the error stream gives only the count.
  EXPECT_EQ(errors.str(), "cpu-frequency-cli: 1 of 1 test failed\n");
}

// An output that takes nothing, as a full disk does.
class FullDevice : public std::streambuf {
 protected:
  // The class sets no buffer, so each character written comes here. Returning end of file makes
  // the stream go bad, which is how the program can notice the loss.
  int_type overflow(int_type) override {
    // The reason in the program's message, "No space left on device", is the system's text for
    // this value.
    errno = ENOSPC;
    return traits_type::eof();
  }
};

TEST_F(RunCliTest, LostOutputIsAnErrorWithItsReasonOnStandardError) {
  const std::vector<std::vector<std::string>> rows = {
      {"--help"},
      {"--version"},
      {"--tests", "1", "--seconds", "0.01"},
      {"--json", "--tests", "1", "--seconds", "0.01"},
  };
  for (const auto& arguments : rows) {
    SCOPED_TRACE(::testing::PrintToString(arguments));
    // Made anew for each row because a stream that went bad stays bad. The device comes first
    // since the stream keeps a pointer to it.
    FullDevice device;
    std::ostream full(&device);
    EXPECT_EQ(Run(arguments, full), cli::kExitMeasurementFailed);
    EXPECT_EQ(errors.str(), "cpu-frequency-cli: write error: No space left on device.\n");
  }
}

TEST_F(RunCliTest, TextOutputThatCannotBeWrittenStopsBeforeMeasuring) {
  FullDevice device;
  std::ostream full(&device);
  // The text report writes its context before the first test, so the loss shows up before the
  // thread is pinned; three tests would otherwise run for nothing.
  EXPECT_EQ(Run({"--tests", "3", "--seconds", "0.01"}, full), cli::kExitMeasurementFailed);
  EXPECT_EQ(counters.PinCalls, 0);
}

}  // namespace
