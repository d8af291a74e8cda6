#include <gtest/gtest.h>

#include <chrono>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include "cli/run/Measurement.h"
#include "tests/engine/MachineUnderTest.h"
#include "tests/engine/ScriptedHost.h"
#include "tests/support/ScriptedMachine.h"

namespace {

// A report that keeps the names of the events it is told, in order.
struct RecordingReporter : cli::Reporter {
  explicit RecordingReporter(bool wants) : wantsSources(wants) {}

  bool WantsSources() const override { return wantsSources; }
  void Context(const tscrate::ClockContext&) override { events.push_back("context"); }
  void TestFinished(int index, const cli::TestOutcome& outcome) override {
    events.push_back("test " + std::to_string(index) + (outcome.Error ? " failed" : ""));
  }
  void Summary(const std::vector<cli::TestOutcome>&,
               const std::optional<timebase::SeriesSummary>& summary) override {
    events.push_back(summary ? "summary" : "no summary");
  }
  void CoreClock(const tscrate::CoreClock&) override { events.push_back("core clock"); }
  void Sources(const cli::SourcesFindings&) override { events.push_back("sources"); }
  void AllCpus(const cli::AllCpusFindings&) override { events.push_back("every CPU"); }
  void ClockVerdict(const tscrate::ClockVerdict&) override { events.push_back("verdict"); }
  void End() override { events.push_back("end"); }

  bool wantsSources;
  std::vector<std::string> events;
};

// The events a run tells its report on a scripted machine (the clocks refused at once, as in
// ClockRunTest): what builds on the mean only after a summary, the sources when the report wants
// them whatever --sources says, every CPU and the verdict whatever the tests gave, and the end
// last.
TEST(MeasurementTest, TellsTheReportEachFindingInOrderAndOnlyWhatWasFound) {
  using Events = std::vector<std::string>;
  const struct {
    std::vector<std::string> Arguments;
    bool WantsSources;
    bool TestsFail;
    Events Expected;
  } rows[] = {
      {{"--tests", "2"}, false, false, {"context", "test 0", "test 1", "summary", "end"}},
      {{"--tests", "1"}, true, false, {"context", "test 0", "summary", "sources", "end"}},
      {{"--tests", "1", "--core-clock", "--sources", "--all-cpus", "--clock"},
       true,
       false,
       {"context", "test 0", "summary", "core clock", "sources", "every CPU", "verdict", "end"}},
      {{"--tests", "1", "--core-clock", "--sources", "--all-cpus", "--clock"},
       true,
       true,
       {"context", "test 0 failed", "no summary", "every CPU", "verdict", "end"}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(::testing::PrintToString(row.Arguments));
    std::vector<std::string> arguments = row.Arguments;
    arguments.insert(arguments.end(), {"--seconds", "0.01"});
    const auto parsed = cli::ParseArguments(arguments);
    ASSERT_TRUE(std::holds_alternative<cli::Options>(parsed));
    testing_support::ScriptedMachine machine;
    testing_support::ScriptedHost host;
    host.SetClockSource("hpet");
    host.DeclareInvariantCounter();
    host.Cpus = {0, 1};
    if (row.TestsFail) {
      host.StallFromBracket = 16;
      host.StallFromNanoseconds = 1000;
    }
    std::ostringstream errors;
    cli::Progress progress(errors, false, cli::SteadyClockNow);
    const cli::RunTasks inTurn = cli::RunInTurn;
    const cli::Session session{std::get<cli::Options>(parsed), machine, inTurn, progress, errors};
    RecordingReporter reporter(row.WantsSources);
    const testing_support::MachineUnderTest underCalls(host);
    cli::MeasureAndReport(session, reporter);
    EXPECT_EQ(reporter.events, row.Expected);
    EXPECT_EQ(errors.str(), "");
  }
}

// --clock's verdict, read until it is complete: one still incomplete after the longest wait is a
// part asked for and not got, told to the report all the same; a complete one is the verdict,
// whether it trusts the counter or not.
TEST(MeasurementTest, AVerdictStillIncompleteAfterTheWaitIsAPartNotGot) {
  const auto parsed = cli::ParseArguments({"--tests", "1", "--seconds", "0.01", "--clock"});
  ASSERT_TRUE(std::holds_alternative<cli::Options>(parsed));
  const struct {
    bool Complete;
    bool Trusted;
    std::vector<std::string> Missing;
  } rows[] = {
      {false, true, {"clocks' verdict not complete after 5 s"}},
      {false, false, {"clocks' verdict not complete after 5 s"}},
      {true, false, {}},
      {true, true, {}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(::testing::Message() << row.Complete << row.Trusted);
    testing_support::ScriptedMachine machine;
    testing_support::ScriptedHost host;
    std::ostringstream errors;
    cli::Progress progress(errors, false, cli::SteadyClockNow);
    const cli::RunTasks inTurn = cli::RunInTurn;
    cli::Session session{std::get<cli::Options>(parsed), machine, inTurn, progress, errors};
    int reads = 0;
    session.Verdicts.Read = [&] {
      ++reads;
      tscrate::ClockVerdict verdict;
      verdict.Complete = row.Complete;
      verdict.Trusted = row.Trusted;
      return verdict;
    };
    session.Verdicts.Pause = [](std::chrono::milliseconds) {};
    RecordingReporter reporter(false);
    const testing_support::MachineUnderTest underCalls(host);
    EXPECT_EQ(cli::MeasureAndReport(session, reporter), row.Missing);
    EXPECT_GE(reads, 1);
    EXPECT_EQ(reporter.events,
              (std::vector<std::string>{"context", "test 0", "summary", "verdict", "end"}));
  }
}

}  // namespace
