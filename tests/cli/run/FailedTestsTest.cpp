#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "cli/run/Run.h"
#include "platform/NumberText.h"
#include "tests/cli/FailingHost.h"
#include "tests/engine/MachineUnderTest.h"
#include "tests/support/ScriptedMachine.h"
#include "tests/support/TemporaryFolder.h"

namespace {

namespace fs = std::filesystem;

// A scripted machine whose clock fails throughout the chosen tests of the series (counted from 0,
// each starting where the measurement holds its thread on one CPU) and answers in every other
// call.
class FailingTestsHost : public testing_support::FailingHost {
 public:
  // The tests to fail from the next run on, counted from its first.
  void Fail(std::set<int> failing) {
    failing_ = std::move(failing);
    test_ = 0;
  }

  bool SetAffinity(const std::vector<int>& cpus) override {
    ClockReadsLeft = cpus.size() == 1 && failing_.count(test_++) > 0 ? 0 : -1;
    return FailingHost::SetAffinity(cpus);
  }

 private:
  std::set<int> failing_;
  int test_ = 0;
};

constexpr const char* kReason = "The clock CLOCK_MONOTONIC_RAW cannot be read";

struct FailedTestsTest : ::testing::Test {
  FailedTestsTest() { platform::SetDecimalSeparator('.'); }

  int Run(std::vector<std::string> arguments, const std::set<int>& failing) {
    out.str("");
    errors.str("");
    host.Fail(failing);
    const testing_support::MachineUnderTest underCalls(host);
    arguments.insert(arguments.end(), {"--seconds", "0.01"});
    return cli::RunCli(arguments, machine, out, errors, false, cli::SteadyClockNow, cli::RunInTurn);
  }

  testing_support::ScriptedMachine machine;
  FailingTestsHost host;
  std::ostringstream out;
  std::ostringstream errors;
};

struct SeriesCase {
  int Tests;
  std::set<int> Failing;
  std::vector<std::string> Present;  // in the text
  std::vector<std::string> Absent;
  std::string MoreErrors;  // after the line of the failed tests
};

TEST_F(FailedTestsTest, TextListsEachFailureAndSummarisesTheOthers) {
  const std::string ok = "3000000000.0000 Hz";
  const SeriesCase cases[] = {
      {3,
       {1},
       {"Test 1: " + ok, "Test 2 failed: " + std::string(kReason) + "\nTest 3: " + ok,
        "Mean:               " + ok + "\nStandard deviation: 0.0000 Hz",
        "Failed tests:       1 of 3; the mean and the deviation cover the other 2\n",
        "Core clock:         ", "Sources of the counter's rate"},
       {},
       ""},
      {3,
       {0, 2},
       {"Test 1 failed: ", "Test 2: " + ok, "Test 3 failed: ",
        "Mean:               " + ok +
            "\nStandard deviation: none, a single result has no spread\n"
            "Failed tests:       2 of 3; the mean covers the other 1\n"},
       {" ppm of the mean"},
       ""},
      // Nothing builds on a mean that is not there: no core clock, no sources, each said.
      {2,
       {0, 1},
       {"Test 1 failed: ", "Test 2 failed: ",
        "Method precise: 2 tests of 0.01 s\nTest 1 failed: " + std::string(kReason) +
            "\nTest 2 failed: " + kReason +
            "\nNo test gave a result, so there is no mean and no standard deviation.\n"},
       {"Mean:", "Core clock:", "Sources of", "Failed tests:"},
       "cpu-frequency-cli: core clock not measured: no test gave a result\n"
       "cpu-frequency-cli: sources not compared: no test gave a result\n"},
  };
  for (const SeriesCase& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.Failing));
    EXPECT_EQ(Run({"--tests", std::to_string(c.Tests), "--core-clock", "--sources"}, c.Failing),
              cli::kExitMeasurementFailed);
    for (const std::string& piece : c.Present) {
      EXPECT_NE(out.str().find(piece), std::string::npos) << piece << "\n" << out.str();
    }
    for (const std::string& piece : c.Absent) {
      EXPECT_EQ(out.str().find(piece), std::string::npos) << piece << "\n" << out.str();
    }
    EXPECT_EQ(errors.str(), "cpu-frequency-cli: " + std::to_string(c.Failing.size()) + " of " +
                                std::to_string(c.Tests) + " tests failed\n" + c.MoreErrors);
  }
}

TEST_F(FailedTestsTest, JsonGivesEachTestItsErrorOrNull) {
  ASSERT_EQ(Run({"--json", "--tests", "3"}, {1}), cli::kExitMeasurementFailed);
  const auto some = nlohmann::json::parse(out.str());
  const auto& results = some.at("results");
  ASSERT_EQ(results.size(), 3u);
  EXPECT_TRUE(results[0].at("error").is_null());
  EXPECT_EQ(results[1].at("error"), kReason);
  EXPECT_TRUE(results[1].at("frequency_hz").is_null());
  EXPECT_TRUE(results[2].at("error").is_null());
  EXPECT_EQ(results[2].at("frequency_hz"), 3.0e9);
  EXPECT_EQ(some.at("mean_hz"), 3.0e9);  // of the two that succeeded
  EXPECT_TRUE(some.contains("sources"));

  ASSERT_EQ(Run({"--json", "--tests", "2"}, {0, 1}), cli::kExitMeasurementFailed);
  const auto none = nlohmann::json::parse(out.str());
  EXPECT_EQ(none.at("results")[1].at("error"), kReason);
  for (const char* field : {"mean_hz", "standard_deviation_hz", "standard_deviation_ppm"}) {
    EXPECT_TRUE(none.at(field).is_null()) << field;
  }
  EXPECT_TRUE(none.at("core_clock").is_null());
}

TEST_F(FailedTestsTest, MetricsLeaveTheErrorsOutAndTheSummaryWhenThereIsNone) {
  ASSERT_EQ(Run({"--format", "openmetrics", "--tests", "2"}, {0}), cli::kExitMeasurementFailed);
  EXPECT_NE(out.str().find("\ncpu_frequency_tsc_hertz 3e+09\n"), std::string::npos) << out.str();
  EXPECT_EQ(out.str().find(kReason), std::string::npos);
  EXPECT_EQ(out.str().find("cpu_frequency_tsc_deviation_hertz"), std::string::npos);  // one left

  ASSERT_EQ(Run({"--format", "openmetrics", "--tests", "2"}, {0, 1}), cli::kExitMeasurementFailed);
  const std::string text = out.str();
  EXPECT_EQ(text.rfind("# TYPE cpu_frequency_machine_info gauge\n", 0), 0u) << text;
  EXPECT_EQ(text.find("cpu_frequency_tsc_"), std::string::npos) << text;
  EXPECT_EQ(text.substr(text.size() - 6), "# EOF\n");
}

// --all-cpus on CPUs 0, 1 and 3, beside CPU 2, offline, and CPU 4, which the process may not use:
// a CPU whose rate or offset could not be measured is a part asked for and not got, and fails the
// run as a failed test does; one that the machine does not offer this process does not. The text
// is whole either way.
TEST_F(FailedTestsTest, ACpuNotMeasuredFailsTheRunButOneTheMachineDoesNotOfferDoesNot) {
  host.Present = {0, 1, 2, 3, 4};
  host.Online = {0, 1, 3, 4};
  host.Cpus = {0, 1, 3};
  const struct {
    std::vector<int> Refused;  // the thread cannot be held there: no rate
    std::vector<int> Failing;  // the exchange with it fails: no offset
    std::string Errors;
  } rows[] = {
      {{}, {}, ""},
      {{1}, {}, "cpu-frequency-cli: 1 of 3 CPUs not measured\n"},
      {{}, {3}, "cpu-frequency-cli: 1 of 3 CPUs not measured\n"},
      {{1}, {1, 3}, "cpu-frequency-cli: 2 of 3 CPUs not measured\n"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.Errors);
    host.Refused = row.Refused;
    host.Failing = row.Failing;
    EXPECT_EQ(Run({"--tests", "1", "--all-cpus"}, {}),
              row.Errors.empty() ? cli::kExitDone : cli::kExitMeasurementFailed);
    EXPECT_EQ(errors.str(), row.Errors);
    const std::string text = out.str();
    for (const char* line : {"\n  CPU 2: offline\n",
                             "\n  CPU 4: not measured: not among the CPUs this process may use\n",
                             "\nKernel's view:      "}) {
      EXPECT_NE(text.find(line), std::string::npos) << line << text;
    }
  }
}

// A series of which no test gave a result still measures every CPU, as it was asked, with the
// offsets in ns at the CPUs' own rates; the core clock, which needs the series' mean, is said to
// be missing.
TEST_F(FailedTestsTest, ASeriesWithoutAResultStillMeasuresEveryCpu) {
  ASSERT_EQ(Run({"--tests", "1", "--all-cpus", "--core-clock"}, {0}), cli::kExitMeasurementFailed);
  EXPECT_EQ(errors.str(),
            "cpu-frequency-cli: 1 of 1 test failed\n"
            "cpu-frequency-cli: core clock not measured: no test gave a result\n");
  const std::string text = out.str();
  for (const char* piece :
       {"no mean and no standard deviation.\nEvery CPU's counter (0.01 s each):\n"
        "  CPU 0: 3000000000.0000 Hz",
        "  CPU 3: from -600 to 600 cycles (-200.0 to 200.0 ns)\n"}) {
    EXPECT_NE(text.find(piece), std::string::npos) << piece << "\n" << text;
  }

  ASSERT_EQ(Run({"--json", "--tests", "1", "--all-cpus"}, {0}), cli::kExitMeasurementFailed);
  const auto document = nlohmann::json::parse(out.str());
  EXPECT_TRUE(document.at("mean_hz").is_null());
  EXPECT_EQ(document.at("all_cpus").at("rates").size(), 3u);
  EXPECT_EQ(document.at("all_cpus").at("offsets")[1].at("upper_ns"), 200.0);

  // Without a rate on any CPU either, nothing gives the offsets in ns.
  host.Refused = {0, 1, 3};
  EXPECT_EQ(Run({"--tests", "1", "--all-cpus"}, {0}), cli::kExitMeasurementFailed);
  EXPECT_EQ(errors.str(),
            "cpu-frequency-cli: No CPU gave a rate, and no test a mean, to give the counters' "
            "offsets in ns.\n");
}

// A folder of its own for each test, removed after it.
struct OutputFileTest : FailedTestsTest {
  std::vector<std::string> Entries() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
      names.push_back(entry.path().filename().string());
    }
    return names;
  }
  // The document in file, read and the file closed again: Windows replaces no open file.
  static nlohmann::json ReadBack(const std::string& file) {
    std::ifstream written(file);
    return nlohmann::json::parse(written);
  }
  testing_support::TemporaryFolder temporary{"output-file-"};
  const fs::path& folder = temporary.Path();
};

TEST_F(OutputFileTest, APathThatCannotBeWrittenFailsBeforeMeasuring) {
  ASSERT_FALSE(folder.empty());
  std::ofstream((folder / "plain-file").string()) << "in the way\n";
  fs::create_directory(folder / "a-folder");
  const std::string inFolder = "cpu-frequency-cli: cannot create a temporary file in ";
  const std::pair<fs::path, std::string> rows[] = {
      {folder / "missing" / "cpu.prom", inFolder},
      {folder / "plain-file" / "cpu.prom", inFolder},
      {folder / "a-folder", "cpu-frequency-cli: cannot rename the temporary file over " +
                                (folder / "a-folder").string() + ": Is a directory\n"},
  };
  // Ten minutes a test: the scripted machine would take far longer still to simulate them, so
  // the run can only end at once.
  for (const auto& [path, message] : rows) {
    SCOPED_TRACE(path.string());
    EXPECT_EQ(Run({"--output", path.string(), "--seconds", "600", "--tests", "3"}, {}),
              cli::kExitMeasurementFailed);
    EXPECT_EQ(host.PinCalls, 0);
    EXPECT_EQ(out.str(), "");
    EXPECT_EQ(errors.str().rfind(message, 0), 0u) << errors.str();
  }
  std::vector<std::string> entries = Entries();
  std::sort(entries.begin(), entries.end());
  EXPECT_EQ(entries, (std::vector<std::string>{"a-folder", "plain-file"}));
}

TEST_F(OutputFileTest, FailedTestsAreWrittenAndAFailedRunLeavesNoTemporaryFile) {
  ASSERT_FALSE(folder.empty());
  const std::string file = (folder / "cpu.json").string();
  ASSERT_EQ(Run({"--json", "--tests", "2", "--output", file}, {0}), cli::kExitMeasurementFailed);
  const auto document = ReadBack(file);
  EXPECT_EQ(document.at("results")[0].at("error"), kReason);
  EXPECT_EQ(Entries(), std::vector<std::string>{"cpu.json"});

  // A core clock that cannot be estimated and a CPU not measured do not stop the run: the other
  // parts are measured and written whole, and each missing part says so.
  host.Core = [](std::uint64_t) {
    throw engine::MeasureFailure(tscrate::MeasureError::Failed, "the core stopped");
  };
  host.Refused = {1};
  ASSERT_EQ(Run({"--json", "--tests", "1", "--core-clock", "--all-cpus", "--output", file}, {}),
            cli::kExitMeasurementFailed);
  EXPECT_EQ(errors.str(),
            "cpu-frequency-cli: core clock not measured: the core stopped\n"
            "cpu-frequency-cli: 1 of 3 CPUs not measured\n");
  const auto parts = ReadBack(file);
  EXPECT_EQ(parts.at("mean_hz"), 3.0e9);
  EXPECT_TRUE(parts.at("core_clock").is_null());
  EXPECT_TRUE(parts.at("all_cpus").at("rates")[1].at("frequency_hz").is_null());
  EXPECT_EQ(parts.at("all_cpus").at("rates")[2].at("frequency_hz"), 3.0e9);
  EXPECT_EQ(Entries(), std::vector<std::string>{"cpu.json"});
  host.Core = nullptr;
  host.Refused = {};

  // A run that stops with an error after the series: the file stays as it was, and the
  // temporary file made at the start is gone.
  host.Cpus = {};
  EXPECT_EQ(Run({"--json", "--tests", "1", "--all-cpus", "--output", file}, {}),
            cli::kExitMeasurementFailed);
  EXPECT_NE(errors.str().find("The CPUs this process may use cannot be read"), std::string::npos);
  EXPECT_EQ(Entries(), std::vector<std::string>{"cpu.json"});
}

}  // namespace
