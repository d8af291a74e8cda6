#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "cli/allcpus/AllCpus.h"
#include "cli/reports/JsonReport.h"
#include "cli/reports/OffsetVerdict.h"
#include "cli/reports/TextReport.h"
#include "platform/NumberText.h"
#include "tests/cli/FailingHost.h"
#include "tests/engine/MachineUnderTest.h"
#include "tests/engine/ScriptedHost.h"
#include "tests/support/ScriptedMachine.h"

namespace {

using testing_support::ScriptedHost;

struct VerdictCase {
  std::int64_t Offset;
  std::vector<std::pair<std::uint64_t, std::uint64_t>> Delays;
  const char* Verdict;
};

TEST(CounterOffsetTest, VerdictNamesTheCounterAheadOrTheAgreement) {
  // 2 GHz: a cycle is half a nanosecond.
  const VerdictCase cases[] = {
      {0, {{600, 600}}, "counters agree within 300.0 ns"},
      {250, {{600, 600}}, "counters agree within 425.0 ns"},
      {5000, {{600, 600}}, "CPU 1's counter is ahead by at least 2200.0 ns"},
      {-5000, {{600, 600}}, "CPU 0's counter is ahead by at least 2200.0 ns"},
      {-5000, {{300, 900}, {900, 300}}, "CPU 0's counter is ahead by at least 2350.0 ns"},
      // A bound exactly at 0: the counters may agree, and the other bound says how closely.
      {600, {{600, 600}}, "counters agree within 600.0 ns"},
      {-600, {{600, 600}}, "counters agree within 600.0 ns"},
  };
  for (const VerdictCase& c : cases) {
    ScriptedHost host;
    host.OffsetCycles[1] = c.Offset;
    host.Delays = c.Delays;
    cli::CpuOffset offset;
    offset.Cpu = 1;
    offset.Bounds =
        testing_support::On(host, [] { return tscrate::MeasureOffset(0, 1, 10); }).Value;
    EXPECT_LE(offset.Bounds->LowerCycles, c.Offset);
    EXPECT_GE(offset.Bounds->UpperCycles, c.Offset);
    EXPECT_EQ(cli::OffsetVerdict(offset, 0, 0.5L), c.Verdict) << c.Offset;
  }
}

TEST(CounterOffsetTest, CrossedBoundsAreReported) {
  // A second counter that gained on the first during the exchange: the lower bound lies above
  // the upper one.
  cli::CpuOffset offset;
  offset.Cpu = 2;
  offset.Bounds = tscrate::OffsetBounds{7000, 500, 1000, 2};
  EXPECT_NE(cli::OffsetVerdict(offset, 0, 0.5L).find("the bounds cross"), std::string::npos);
}

struct AllCpusTest : ::testing::Test {
  AllCpusTest() {
    platform::SetDecimalSeparator('.');
    settings.Seconds = 0.01L;
    settings.RoundTrips = 50;
    settings.MeanHz = 2.0e9L;
    settings.OfflineGrace = std::chrono::milliseconds::zero();
    // The scripted machine is one thread's script: each round's measurements in turn, counted.
    settings.Run = [this](const std::vector<cli::Task>& tasks, const cli::Tick& tick) {
      rounds.push_back(tasks.size());
      cli::RunInTurn(tasks, tick);
    };
  }
  testing_support::FailingHost host;
  testing_support::MachineUnderTest underCalls{host};
  cli::AllCpusSettings settings;
  std::vector<std::size_t> rounds;  // the measurements of each round, which run at once
  cli::AllCpusFindings Measure(cli::AllCpusProgressEvent progress = {}) {
    settings.Progress = std::move(progress);
    return cli::MeasureAllCpus(settings);
  }
};

std::vector<int> Range(int from, int to) {
  std::vector<int> cpus;
  for (int cpu = from; cpu < to; ++cpu) {
    cpus.push_back(cpu);
  }
  return cpus;
}

// A large server: 512 CPUs, which Windows holds in 8 processor groups of 64. Every CPU is measured
// once, all in one round, and compared in 9 rounds of exchanges at once, so the run lasts one
// wait and 9 exchanges however many CPUs there are beyond; a CPU taken offline during its
// measurement is reported, and the rest are measured all the same.
TEST_F(AllCpusTest, FiveHundredTwelveCpusInOneRoundOfRatesAndNineOfOffsets) {
  for (const int count : {64, 512}) {
    SCOPED_TRACE(count);
    host = testing_support::FailingHost();
    host.Cpus = Range(0, count);
    const int leaving = count * 5 / 8;             // CPU 40 or 320
    host.Migrations = {{leaving, 1000, 0, true}};  // 1000 brackets into its measurement
    rounds.clear();
    settings.Seconds = 0.0001L;  // the script's clock steps 10 ns a read: 3333 brackets
    const cli::AllCpusFindings findings = Measure();

    ASSERT_EQ(findings.Rates.size(), static_cast<std::size_t>(count));
    std::map<int, int> measured;
    for (const int cpu : host.Moves) {
      ++measured[cpu];
    }
    EXPECT_EQ(measured.size(), static_cast<std::size_t>(count));
    for (const cli::CpuRate& rate : findings.Rates) {
      EXPECT_EQ(measured[rate.Cpu], 1) << rate.Cpu;
      EXPECT_EQ(rate.Result.has_value(), rate.Cpu != leaving) << rate.Cpu;
    }
    EXPECT_EQ(findings.Rates[static_cast<std::size_t>(leaving)].Unavailable, "offline");
    EXPECT_TRUE(findings.Rates[static_cast<std::size_t>(leaving)].WentOffline);

    // One round of rates; then the tied CPUs double each round.
    std::vector<std::size_t> expected = {static_cast<std::size_t>(count)};
    for (std::size_t pairs = 1, left = static_cast<std::size_t>(count) - 2; left > 0; pairs *= 2) {
      expected.push_back(std::min(pairs, left));
      left -= std::min(pairs, left);
    }
    EXPECT_EQ(rounds, expected);
    EXPECT_EQ(findings.OffsetRounds, count == 512 ? 9 : 6);
    EXPECT_EQ(findings.DirectRechecks, 0);
    ASSERT_EQ(findings.Offsets.size(), static_cast<std::size_t>(count) - 1);
    for (const cli::CpuOffset& offset : findings.Offsets) {
      EXPECT_EQ(offset.Bounds.has_value(), offset.Cpu != leaving) << offset.Cpu;
      EXPECT_LE(offset.Through.size(), static_cast<std::size_t>(findings.OffsetRounds - 1));
    }
    EXPECT_EQ(findings.Offsets[static_cast<std::size_t>(leaving) - 1].Unavailable, "offline");
    EXPECT_FALSE(host.Pinned);
  }
}

// The scripted machine with one CPU whose first measurements are disturbed throughout, as when
// another process takes that CPU from the measurement: past the first pass, each clock read stalls.
struct DisturbedCpuHost : testing_support::FailingHost {
  int Disturbed = 1;
  int DisturbedAttempts = 1;  // how many of its measurements are disturbed
  int attempts = 0;
  int reads = 0;
  bool SetAffinity(const std::vector<int>& cpus) override {
    const bool held = FailingHost::SetAffinity(cpus);
    if (held && cpus == std::vector<int>{Disturbed}) {
      ++attempts;
      reads = 0;
    }
    return held;
  }
  std::int64_t ReadClockNanoseconds() override {
    if (Pinned && CpuToPin == Disturbed && attempts <= DisturbedAttempts && ++reads > 300) {
      NowNanoseconds += 1000;
    }
    return FailingHost::ReadClockNanoseconds();
  }
};

TEST_F(AllCpusTest, ACpuTooDisturbedWithAllMeasuringIsMeasuredOnceMore) {
  for (const int disturbed : {1, 2}) {
    SCOPED_TRACE(disturbed);
    DisturbedCpuHost busy;
    busy.DisturbedAttempts = disturbed;
    const testing_support::MachineUnderTest onBusy(busy);
    rounds.clear();
    const cli::AllCpusFindings findings = Measure();
    EXPECT_EQ(busy.Moves, (std::vector<int>{0, 1, 3, 1}));
    EXPECT_EQ(rounds.front(), 3u);
    EXPECT_EQ(rounds[1], 1u);  // CPU 1 alone
    EXPECT_EQ(findings.RatesMeasuredAgain, 1);
    for (const cli::CpuRate& rate : findings.Rates) {
      EXPECT_EQ(rate.MeasuredAgain, rate.Cpu == 1) << rate.Cpu;  // what the plot marks
    }
    EXPECT_TRUE(findings.Rates[0].Result);
    EXPECT_EQ(findings.Rates[1].Result.has_value(), disturbed == 1);
    if (disturbed == 2) {
      EXPECT_NE(findings.Rates[1].Unavailable.find("too busy"), std::string::npos);
    }
    EXPECT_NE(cli::TextAllCpus(findings, 0.01L)
                  .find("  1 CPU was too disturbed with every CPU measuring at once, and measured "
                        "again\n"),
              std::string::npos);
  }
}

// Bounds through another CPU are stated as such; bounds through another CPU that say the counters
// differ are had again from the first CPU directly, for the direct exchange's verdict.
TEST_F(AllCpusTest, BoundsThroughAnotherCpuSaySoAndDifferingOnesAreComparedDirectly) {
  host.Cpus = {0, 1, 2, 3};
  cli::AllCpusFindings findings = Measure();
  EXPECT_EQ(host.Pairs, (std::vector<std::pair<int, int>>{{0, 1}, {0, 2}, {1, 3}}));
  EXPECT_EQ(findings.OffsetRounds, 2);
  const cli::CpuOffset& through = findings.Offsets[2];
  EXPECT_EQ(through.Through, std::vector<int>{1});
  EXPECT_EQ(through.ComparedWith, 1);
  std::string text = cli::TextAllCpus(findings, 0.01L);
  for (const char* line :
       {"Offsets from CPU 0's counter, in 2 rounds of exchanges at once; bounds through other "
        "CPUs add up each exchange's bounds, so they are wider than a direct exchange's:\n",
        "  CPU 2: from -600 to 600 cycles (-300.0 to 300.0 ns)\n",
        "  CPU 3: from -1200 to 1200 cycles (-600.0 to 600.0 ns) through CPU 1\n"
        "         fastest round trip 1200 cycles (600.0 ns), with CPU 1\n"
        "         counters agree within 600.0 ns\n"}) {
    EXPECT_NE(text.find(line), std::string::npos) << line << text;
  }
  cli::RunReport report;
  report.AllCpus = findings;
  nlohmann::json all = nlohmann::json::parse(cli::JsonReport(report))["all_cpus"];
  EXPECT_EQ(all["offset_rounds"], 2);
  EXPECT_EQ(all["direct_rechecks"], 0);
  EXPECT_EQ(all["offsets"][2]["through"], nlohmann::json::array({1}));
  EXPECT_EQ(all["offsets"][2]["compared_with"], 1);
  EXPECT_EQ(all["offsets"][0]["through"], nlohmann::json::array());

  host = testing_support::FailingHost();
  host.Cpus = {0, 1, 2, 3};
  host.OffsetCycles = {{3, 8000}};
  findings = Measure();
  EXPECT_EQ(host.Pairs, (std::vector<std::pair<int, int>>{{0, 1}, {0, 2}, {1, 3}, {0, 3}}));
  EXPECT_EQ(findings.DirectRechecks, 1);
  EXPECT_TRUE(findings.Offsets[2].Through.empty());
  text = cli::TextAllCpus(findings, 0.01L);
  EXPECT_NE(text.find("Offsets from CPU 0's counter, 1 CPU compared directly again because the "
                      "bounds said the counters differ:\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("         CPU 3's counter is ahead by at least 3700.0 ns\n"),
            std::string::npos)
      << text;
}

// A CPU relaying to another goes offline as their exchange begins: its own bounds stand, and the
// other CPU is compared through another relay in the next round.
TEST_F(AllCpusTest, ARelayGoneOfflineLeavesItsBoundsAndItsCpuIsComparedThroughAnother) {
  host.Cpus = {0, 1, 2, 3, 4};
  host.BeforeExchange = [this](int first, int) {
    if (first == 1) {
      host.Online = std::vector<int>{0, 2, 3, 4};
    }
  };
  const cli::AllCpusFindings findings = Measure();
  EXPECT_EQ(host.Pairs, (std::vector<std::pair<int, int>>{{0, 1}, {0, 2}, {1, 3}, {0, 3}, {2, 4}}));
  for (const cli::CpuOffset& offset : findings.Offsets) {
    EXPECT_TRUE(offset.Bounds) << offset.Cpu << ": " << offset.Unavailable;
  }
  EXPECT_EQ(findings.OffsetRounds, 3);
}

TEST_F(AllCpusTest, EachCpuIsMeasuredOnItselfAndEachOtherIsComparedWithTheFirst) {
  host.CyclesPerNanosecondOn = {{0, 3}, {1, 3}, {3, 2}};
  host.OffsetCycles = {{1, 0}, {3, 8000}};
  const cli::AllCpusFindings findings = Measure();
  ASSERT_EQ(findings.Rates.size(), 3u);
  EXPECT_EQ(findings.Rates[2].Cpu, 3);
  ASSERT_TRUE(findings.Rates[2].Result);
  EXPECT_EQ(findings.Rates[2].Result->Cpu, 3);
  EXPECT_NEAR(findings.Rates[2].Result->Hz, 2.0e9, 1.0);
  EXPECT_NEAR(findings.Rates[0].Result->Hz, 3.0e9, 1.0);
  ASSERT_TRUE(findings.Spread);
  EXPECT_NEAR(static_cast<double>(findings.Spread->DeviationHz), 4.714e8, 1.0e5);
  EXPECT_EQ(host.RestoreCalls, 3);  // each CPU's measurement gives the thread back
  EXPECT_EQ(findings.FirstCpu, 0);
  EXPECT_EQ(host.Pairs, (std::vector<std::pair<int, int>>{{0, 1}, {0, 3}}));
  ASSERT_EQ(findings.Offsets.size(), 2u);
  EXPECT_EQ(cli::OffsetVerdict(findings.Offsets[1], 0, findings.NanosecondsPerCycle),
            "CPU 3's counter is ahead by at least 3700.0 ns");
}

TEST_F(AllCpusTest, ACpuThatCannotBeUsedSaysWhyAndTheRestGoOn) {
  host.Refused = {1};
  host.Failing = {3};
  const cli::AllCpusFindings findings = Measure();
  EXPECT_FALSE(findings.Rates[1].Result);
  EXPECT_EQ(findings.Rates[1].Unavailable, "the thread could not be moved to CPU 1");
  EXPECT_TRUE(findings.Rates[2].Result);
  EXPECT_FALSE(findings.Offsets[1].Bounds);
  EXPECT_EQ(cli::OffsetVerdict(findings.Offsets[1], 0, findings.NanosecondsPerCycle),
            "not measured: the thread could not be held on CPU 3");
  EXPECT_EQ(host.RestoreCalls, 2);  // CPU 1 was never reached
  EXPECT_FALSE(host.Pinned);
}

TEST_F(AllCpusTest, OneCpuHasNoOffsetsAndAFailedMeasurementStillRestoresTheThread) {
  host.Cpus = {2};
  cli::AllCpusFindings findings = Measure();
  EXPECT_TRUE(findings.Offsets.empty());
  EXPECT_TRUE(host.Pairs.empty());
  host.LogAnswer = engine::Readout<std::string>::Of("[ 1.0] clocksource: Switched to tsc\n");
  cli::AddKernelView(findings, "tsc hpet acpi_pm", tscrate::ReadCounterUnstableMark());
  const std::string text = cli::TextAllCpus(findings, 0.01L);
  EXPECT_NE(text.find("only CPU 2 may be used"), std::string::npos) << text;
  EXPECT_FALSE(findings.Spread);
  EXPECT_NE(text.find("\n  Spread across CPUs: none, a single rate has no spread\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("tsc is among the clock sources offered (tsc hpet acpi_pm)"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("the kernel log does not mark the counter unstable"), std::string::npos);

  // A CPU whose measurement fails is listed with the reason, and the thread is given back.
  host.ClockReadsLeft = 100;  // fails in the middle of the measurement
  findings = Measure();
  ASSERT_EQ(findings.Rates.size(), 1u);
  EXPECT_FALSE(findings.Rates[0].Result);
  EXPECT_EQ(findings.Rates[0].Unavailable, "The clock CLOCK_MONOTONIC_RAW cannot be read");
  EXPECT_FALSE(findings.Spread);
  EXPECT_FALSE(host.Pinned);
}

// The CPUs the process may use are counted, each once a stage is done with it, failed or not,
// and the rounds as far as they are known: one for the rates, with the wait's length, and the
// offsets' as they come.
TEST_F(AllCpusTest, ProgressCountsEachUsableCpuOnceInEachStage) {
  host.Present = {0, 1, 2, 3};
  host.Cpus = {0, 1, 3};
  host.Failing = {1};
  using Step = std::tuple<cli::AllCpusStage, int, int, int, int, double>;
  std::vector<Step> steps;
  Measure([&steps](const cli::AllCpusProgress& step) {
    steps.emplace_back(step.Stage, step.Done, step.Total, step.RoundsDone, step.Rounds,
                       step.RoundLength.count());
  });
  using cli::AllCpusStage;
  EXPECT_EQ(steps, (std::vector<Step>{
                       {AllCpusStage::Rates, 0, 3, 0, 1, 0.01},
                       {AllCpusStage::Rates, 1, 3, 0, 1, 0.01},  // each CPU's measurement ends
                       {AllCpusStage::Rates, 2, 3, 0, 1, 0.01},
                       {AllCpusStage::Rates, 3, 3, 0, 1, 0.01},
                       {AllCpusStage::Rates, 3, 3, 1, 1, 0},
                       // Two CPUs from the first: two rounds at best.
                       {AllCpusStage::Offsets, 0, 2, 0, 2, 0},
                       {AllCpusStage::Offsets, 0, 2, 0, 2, 0},  // CPU 1's exchange failed
                       {AllCpusStage::Offsets, 1, 2, 1, 2, 0},
                       {AllCpusStage::Offsets, 2, 2, 1, 2, 0},
                       {AllCpusStage::Offsets, 2, 2, 2, 2, 0},
                   }));
}

TEST_F(AllCpusTest, EveryCpuPresentIsListedAndTheOfflineOnesSaySo) {
  host.Present = {0, 1, 2, 3};
  host.Online = {0, 2, 3};
  host.Cpus = {0, 3};  // the kernel leaves offline CPUs out of every affinity
  const cli::AllCpusFindings findings = Measure();
  ASSERT_EQ(findings.Rates.size(), 4u);
  EXPECT_TRUE(findings.Rates[0].Result);
  EXPECT_EQ(findings.Rates[1].Unavailable, "offline");
  EXPECT_EQ(findings.Rates[2].Unavailable, "not among the CPUs this process may use");
  EXPECT_TRUE(findings.Rates[3].Result);
  EXPECT_EQ(host.Moves, (std::vector<int>{0, 3}));  // only the usable ones were measured
  ASSERT_EQ(findings.Offsets.size(), 1u);
  EXPECT_EQ(findings.Offsets[0].Cpu, 3);

  const std::string text = cli::TextAllCpus(findings, 0.01L);
  EXPECT_NE(text.find("  CPU 1: offline\n"), std::string::npos) << text;
  EXPECT_NE(text.find("  CPU 2: not measured: not among the CPUs this process may use\n"),
            std::string::npos)
      << text;
  cli::RunReport report;
  report.AllCpus = findings;
  const nlohmann::json rates = nlohmann::json::parse(cli::JsonReport(report))["all_cpus"]["rates"];
  ASSERT_EQ(rates.size(), 4u);
  EXPECT_EQ(rates[1]["cpu"], 1);
  EXPECT_TRUE(rates[1]["frequency_hz"].is_null());
  EXPECT_EQ(rates[1]["unavailable"], "offline");
}

TEST_F(AllCpusTest, ACpuLeftDuringItsTurnIsNotGivenTheOtherCpusRate) {
  struct Row {
    bool TakenOffline;
    const char* Reason;
    const char* Line;
    std::vector<std::pair<int, int>> Pairs;
  };
  const Row rows[] = {
      {true, "offline", "  CPU 1: offline (taken offline while it was measured)\n", {{0, 3}}},
      {false,
       "the thread ran on CPUs 0 and 1 during the wait",
       "  CPU 1: not measured: the thread ran on CPUs 0 and 1 during the wait\n",
       {{0, 1}, {0, 3}}},
  };
  for (const Row& row : rows) {
    host = testing_support::FailingHost();
    // A thousand brackets into CPU 1's turn, the kernel moves the thread to CPU 0.
    host.Migrations = {{1, 2000, 0, row.TakenOffline}};
    const cli::AllCpusFindings findings = Measure();
    ASSERT_EQ(findings.Rates.size(), 3u);
    EXPECT_FALSE(findings.Rates[1].Result);
    EXPECT_EQ(findings.Rates[1].Unavailable, row.Reason);
    EXPECT_EQ(findings.Rates[1].WentOffline, row.TakenOffline);
    EXPECT_TRUE(findings.Rates[0].Result);
    EXPECT_TRUE(findings.Rates[2].Result);  // the CPU after it is measured all the same
    ASSERT_TRUE(findings.Spread);
    EXPECT_EQ(host.Pairs, row.Pairs);
    EXPECT_FALSE(host.Pinned);
    EXPECT_NE(cli::TextAllCpus(findings, 0.01L).find(row.Line), std::string::npos) << row.Line;
  }
}

TEST(AllCpusKernelViewTest, OfferedSourcesAndTheUnstableMark) {
  struct Row {
    const char* Available;
    engine::Readout<std::string> Log;
    bool Offered;
    const char* Mark;     // "" none
    const char* Missing;  // "" log read
  };
  const Row rows[] = {
      {"kvm-clock",
       engine::Readout<std::string>::Of(
           "[ 0.07] tsc: Marking TSC unstable due to boot parameter\n"),
       false, "tsc: Marking TSC unstable due to boot parameter", ""},
      {"tsc hpet", engine::Readout<std::string>::Of(""), true, "", ""},
      {"tscx hpet", engine::Readout<std::string>::Of(""), false, "", ""},
      {"", engine::Readout<std::string>::Missing("needs CAP_SYSLOG"), false, "",
       "needs CAP_SYSLOG"},
  };
  for (const Row& row : rows) {
    ScriptedHost host;
    host.LogAnswer = row.Log;
    cli::AllCpusFindings findings;
    cli::AddKernelView(findings, row.Available, testing_support::On(host, [] {
                         return tscrate::ReadCounterUnstableMark();
                       }));
    EXPECT_EQ(findings.TscOffered, row.Offered) << row.Available;
    EXPECT_EQ(findings.UnstableMark.value_or(""), row.Mark) << row.Available;
    EXPECT_EQ(findings.LogUnavailable, row.Missing) << row.Available;
  }
}

}  // namespace
