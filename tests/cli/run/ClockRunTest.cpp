#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "cli/run/Run.h"
#include "platform/NumberText.h"
#include "tests/engine/MachineUnderTest.h"
#include "tests/engine/ScriptedHost.h"
#include "tests/support/ScriptedMachine.h"

namespace {

// The command with --clock on a scripted machine whose kernel keeps time with hpet: the library
// refuses the counter at its check of the kernel's clock, so the verdict is complete at once and
// the command does not wait. The clocks' state is the process's, decided by the first run that
// reads it: every test here scripts the same clocks, so whichever runs first decides the same
// verdict.
struct ClockRunTest : ::testing::Test {
  ClockRunTest() {
    platform::SetDecimalSeparator('.');
    host.SetClockSource("hpet");
    host.DeclareInvariantCounter();
  }

  int Run(std::vector<std::string> arguments, bool toTerminal = false) {
    out.str("");
    errors.str("");
    arguments.insert(arguments.end(), {"--seconds", "0.01", "--tests", "1"});
    const testing_support::MachineUnderTest underCalls(host);
    return cli::RunCli(arguments, machine, out, errors, toTerminal, cli::SteadyClockNow,
                       cli::RunInTurn);
  }

  testing_support::ScriptedMachine machine;
  testing_support::ScriptedHost host;
  std::ostringstream out;
  std::ostringstream errors;
};

constexpr const char* kRefusedSection =
    "Clock verdict:      not trusted: the counter cannot stand in for the system\n"
    "                    clock, so the library's clocks read clock_gettime\n"
    "  counter           passed: the processor declares an invariant time-stamp\n"
    "                    counter\n"
    "  kernel_clock      failed: the kernel's clock (hpet) is not computed from the\n"
    "                    counter\n"
    "Clocks' rate:       none: the clocks read clock_gettime\n";

bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

TEST_F(ClockRunTest, TextEndsWithTheVerdictAfterTheSummary) {
  ASSERT_EQ(Run({"--clock"}, true), cli::kExitDone) << errors.str();
  EXPECT_TRUE(EndsWith(out.str(), std::string("a single result has no spread\n") + kRefusedSection))
      << out.str();
  // The wait shows on a terminal and leaves nothing behind.
  EXPECT_NE(errors.str().find("Waiting for the clocks' verdict, about 1 s left, at most 5 s"), std::string::npos);
  EXPECT_TRUE(EndsWith(errors.str(), "\r\033[K"));

  ASSERT_EQ(Run({}), cli::kExitDone);
  EXPECT_EQ(out.str().find("Clock verdict:"), std::string::npos);
}

TEST_F(ClockRunTest, TheVerdictComesEvenWhenNoTestGaveAResult) {
  host.StallFromBracket = 16;
  host.StallFromNanoseconds = 1000;
  EXPECT_EQ(Run({"--clock"}), cli::kExitMeasurementFailed);
  EXPECT_TRUE(EndsWith(
      out.str(), std::string("there is no mean and no standard deviation.\n") + kRefusedSection))
      << out.str();
}

TEST_F(ClockRunTest, JsonAndMetricsCarryTheVerdictOnlyWhenAsked) {
  ASSERT_EQ(Run({"--clock", "--json"}), cli::kExitDone) << errors.str();
  const nlohmann::json verdict = nlohmann::json::parse(out.str())["clock_verdict"];
  EXPECT_EQ(verdict["trusted"], false);
  EXPECT_EQ(verdict["complete"], true);
  ASSERT_EQ(verdict["checks"].size(), 2u);
  EXPECT_EQ(verdict["checks"][1]["key"], "kernel_clock");
  EXPECT_EQ(verdict["checks"][1]["passed"], false);
  EXPECT_TRUE(verdict["rate_hz"].is_null());
  EXPECT_TRUE(verdict["starting_rate_source"].is_null());
  EXPECT_TRUE(verdict["last_drift_ns"].is_null());
  ASSERT_EQ(Run({"--json"}), cli::kExitDone);
  EXPECT_FALSE(nlohmann::json::parse(out.str()).contains("clock_verdict"));

  ASSERT_EQ(Run({"--clock", "--format", "openmetrics"}), cli::kExitDone) << errors.str();
  const std::string metrics = out.str();
  for (const char* line :
       {"\ncpu_frequency_clock_trusted 0\n", "\ncpu_frequency_clock_complete 1\n",
        "\ncpu_frequency_clock_check{check=\"counter\"} 1\n",
        "\ncpu_frequency_clock_check{check=\"kernel_clock\"} 0\n"}) {
    EXPECT_NE(metrics.find(line), std::string::npos) << line << metrics;
  }
  EXPECT_TRUE(EndsWith(metrics, "\n# EOF\n"));
  ASSERT_EQ(Run({"--format", "openmetrics"}), cli::kExitDone);
  EXPECT_EQ(out.str().find("cpu_frequency_clock_trusted"), std::string::npos);
}

}  // namespace
