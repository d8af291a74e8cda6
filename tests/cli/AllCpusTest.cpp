#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/AllCpus.h"
#include "cli/AllCpusReport.h"
#include "platform/Errors.h"
#include "platform/NumberText.h"
#include "tests/cli/ScriptedAllCpus.h"
#include "tests/cli/ScriptedRateLibrary.h"

namespace {

using testing_support::ScriptedExchange;
using testing_support::ScriptedPlacement;
using testing_support::ScriptedPreciseCounters;

TEST(CounterOffsetTest, TheTightestBoundsComeFromDifferentTrips) {
  // The second counter is 5000 cycles ahead. A slow way there loosens the upper bound, a slow
  // way back the lower one; the fastest trip in each direction fixes its bound.
  ScriptedExchange exchange;
  exchange.OffsetCycles[1] = 5000;
  exchange.Delays = {{900, 300}, {300, 900}, {700, 700}, {2000, 2000}};
  std::string failure;
  const auto bounds = timebase::BoundOffset(exchange.Exchange(0, 1, 4, failure));
  EXPECT_EQ(bounds.LowerCycles, 5000 - 300);  // seen - answered: offset - back
  EXPECT_EQ(bounds.UpperCycles, 5000 + 300);  // seen - sent: offset + there
  EXPECT_EQ(bounds.FastestRoundTripCycles, 1200);
  EXPECT_EQ(bounds.RoundTrips, 4);
}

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
    ScriptedExchange exchange;
    exchange.OffsetCycles[1] = c.Offset;
    exchange.Delays = c.Delays;
    std::string failure;
    cli::CpuOffset offset;
    offset.Cpu = 1;
    offset.Bounds = timebase::BoundOffset(exchange.Exchange(0, 1, 10, failure));
    EXPECT_LE(offset.Bounds->LowerCycles, c.Offset);
    EXPECT_GE(offset.Bounds->UpperCycles, c.Offset);
    EXPECT_EQ(cli::OffsetVerdict(offset, 0, 0.5L), c.Verdict) << c.Offset;
  }
}

TEST(CounterOffsetTest, CrossedBoundsAndNoTripsAreReported) {
  // A second counter that gains on the first during the exchange: the last trip's lower bound
  // lies above the first trip's upper bound.
  std::vector<platform::RoundTrip> trips = {{1000, 1500, 2000}, {3000, 9000, 4000}};
  cli::CpuOffset offset;
  offset.Cpu = 2;
  offset.Bounds = timebase::BoundOffset(trips);
  EXPECT_GT(offset.Bounds->LowerCycles, offset.Bounds->UpperCycles);
  EXPECT_NE(cli::OffsetVerdict(offset, 0, 0.5L).find("the bounds cross"), std::string::npos);
  EXPECT_THROW(timebase::BoundOffset({}), platform::Error);
}

// Scripted counters whose clock can be made to fail after a number of reads.
struct FailingCounters : ScriptedPreciseCounters {
  long long ClockReadsLeft = -1;  // -1: never fails
  std::int64_t ReadClockNanoseconds() override {
    if (ClockReadsLeft == 0) {
      throw platform::Error("The clock CLOCK_MONOTONIC_RAW cannot be read");
    }
    if (ClockReadsLeft > 0) {
      --ClockReadsLeft;
    }
    return ScriptedPreciseCounters::ReadClockNanoseconds();
  }
};

struct AllCpusTest : ::testing::Test {
  AllCpusTest() { platform::SetDecimalSeparator('.'); }
  FailingCounters counters;
  ScriptedPlacement placement{counters};
  ScriptedExchange exchange;
  cli::RateLibrary library = testing_support::ScriptedRateLibrary(
      counters, nullptr, [] { return platform::ClockContext{}; });
  cli::AllCpusFindings Measure() {
    return cli::MeasureAllCpus({placement, library, exchange}, 0.01L, 50, 2.0e9L);
  }
};

TEST_F(AllCpusTest, EachCpuIsMeasuredOnItselfAndEachOtherIsComparedWithTheFirst) {
  placement.CyclesPerNanosecond = {{0, 3}, {1, 3}, {3, 2}};
  exchange.OffsetCycles = {{1, 0}, {3, 8000}};
  const cli::AllCpusFindings findings = Measure();
  ASSERT_EQ(findings.Rates.size(), 3u);
  EXPECT_EQ(findings.Rates[2].Cpu, 3);
  ASSERT_TRUE(findings.Rates[2].Result);
  EXPECT_EQ(findings.Rates[2].Result->Cpu, 3);
  EXPECT_NEAR(findings.Rates[2].Result->Hz, 2.0e9, 1.0);
  EXPECT_NEAR(findings.Rates[0].Result->Hz, 3.0e9, 1.0);
  ASSERT_TRUE(findings.Spread);
  EXPECT_NEAR(static_cast<double>(findings.Spread->DeviationHz), 4.714e8, 1.0e5);
  EXPECT_EQ(placement.Restores, 1);
  EXPECT_EQ(findings.FirstCpu, 0);
  EXPECT_EQ(exchange.Pairs, (std::vector<std::pair<int, int>>{{0, 1}, {0, 3}}));
  ASSERT_EQ(findings.Offsets.size(), 2u);
  EXPECT_EQ(cli::OffsetVerdict(findings.Offsets[1], 0, findings.NanosecondsPerCycle),
            "CPU 3's counter is ahead by at least 3700.0 ns");
}

TEST_F(AllCpusTest, ACpuThatCannotBeUsedSaysWhyAndTheRestGoOn) {
  placement.Refused = {1};
  exchange.Failing = {3};
  const cli::AllCpusFindings findings = Measure();
  EXPECT_FALSE(findings.Rates[1].Result);
  EXPECT_EQ(findings.Rates[1].Unavailable, "the thread could not be moved to CPU 1");
  EXPECT_TRUE(findings.Rates[2].Result);
  EXPECT_FALSE(findings.Offsets[1].Bounds);
  EXPECT_EQ(cli::OffsetVerdict(findings.Offsets[1], 0, findings.NanosecondsPerCycle),
            "not measured: the thread could not be held on CPU 3");
  EXPECT_EQ(placement.Restores, 1);
}

TEST_F(AllCpusTest, OneCpuHasNoOffsetsAndAFailedMeasurementStillRestoresTheThread) {
  placement.Cpus = {2};
  cli::AllCpusFindings findings = Measure();
  EXPECT_TRUE(findings.Offsets.empty());
  EXPECT_TRUE(exchange.Pairs.empty());
  cli::AddKernelView(findings, "tsc hpet acpi_pm",
                     platform::Readout<std::string>::Of("[ 1.0] clocksource: Switched to tsc\n"));
  const std::string text = cli::TextAllCpus(findings, 0.01L);
  EXPECT_NE(text.find("only CPU 2 may be used"), std::string::npos) << text;
  EXPECT_NE(text.find("tsc is among the clock sources offered (tsc hpet acpi_pm)"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("the kernel log does not mark the counter unstable"), std::string::npos);

  // A CPU whose measurement fails is listed with the reason, and the thread is given back.
  counters.ClockReadsLeft = 100;  // fails in the middle of the measurement
  placement.Restores = 0;
  findings = Measure();
  ASSERT_EQ(findings.Rates.size(), 1u);
  EXPECT_FALSE(findings.Rates[0].Result);
  EXPECT_EQ(findings.Rates[0].Unavailable, "The clock CLOCK_MONOTONIC_RAW cannot be read");
  EXPECT_FALSE(findings.Spread);
  EXPECT_EQ(placement.Restores, 1);
}

TEST(AllCpusKernelViewTest, OfferedSourcesAndTheUnstableMark) {
  struct Row {
    const char* Available;
    platform::Readout<std::string> Log;
    bool Offered;
    const char* Mark;     // "" none
    const char* Missing;  // "" log read
  };
  const Row rows[] = {
      {"kvm-clock",
       platform::Readout<std::string>::Of(
           "[ 0.07] tsc: Marking TSC unstable due to boot parameter\n"),
       false, "tsc: Marking TSC unstable due to boot parameter", ""},
      {"tsc hpet", platform::Readout<std::string>::Of(""), true, "", ""},
      {"tscx hpet", platform::Readout<std::string>::Of(""), false, "", ""},
      {"", platform::Readout<std::string>::Missing("needs CAP_SYSLOG"), false, "",
       "needs CAP_SYSLOG"},
  };
  for (const Row& row : rows) {
    cli::AllCpusFindings findings;
    cli::AddKernelView(findings, row.Available, row.Log);
    EXPECT_EQ(findings.TscOffered, row.Offered) << row.Available;
    EXPECT_EQ(findings.UnstableMark.value_or(""), row.Mark) << row.Available;
    EXPECT_EQ(findings.LogUnavailable, row.Missing) << row.Available;
  }
}

}  // namespace
