#include <gtest/gtest.h>

#include <chrono>
#include <ostream>
#include <string>

#include "cpufreq/CpuFrequency.h"
#include "engine/base/MeasureFailure.h"
#include "tests/engine/MachineUnderTest.h"
#include "tests/engine/ScriptedHost.h"

namespace {

using cpufreq::MeasureError;
using namespace std::chrono_literals;
using testing_support::ScriptedHost;

cpufreq::RateResult MeasureOn(engine::Host& host, std::chrono::nanoseconds wait,
                              const cpufreq::MeasureSettings& settings = {}) {
  return testing_support::On(host, [&] { return cpufreq::MeasureRate(wait, settings); });
}

// Scripted counters that misbehave from a given read of one kind on.
class FaultyCounters : public ScriptedHost {
 public:
  enum class Fault { None, ClockStepsBack, CounterStepsBack, ClockUnreadable };
  Fault fault = Fault::None;
  int fromRead = 1000;
  bool noCounter = false;

  engine::CpuidRegisters Cpuid(std::uint32_t leaf) override {
    return noCounter ? engine::CpuidRegisters{} : ScriptedHost::Cpuid(leaf);
  }

  std::uint64_t ReadFencedCounter() override {
    const std::uint64_t reading = ScriptedHost::ReadFencedCounter();
    return fault == Fault::CounterStepsBack && ++counterReads_ >= fromRead ? reading - 100000
                                                                           : reading;
  }
  std::int64_t ReadClockNanoseconds() override {
    const std::int64_t reading = ScriptedHost::ReadClockNanoseconds();
    if (++clockReads_ >= fromRead) {
      if (fault == Fault::ClockStepsBack) {
        return reading - 1000000;
      }
      if (fault == Fault::ClockUnreadable) {
        throw engine::MeasureFailure(MeasureError::Failed, "The clock cannot be read");
      }
    }
    return reading;
  }

 private:
  int counterReads_ = 0;
  int clockReads_ = 0;
};

TEST(MeasureRate, ScriptedStraightLineGivesItsRateAndCpu) {
  FaultyCounters counters;
  const cpufreq::RateResult result = MeasureOn(counters, 1ms);
  ASSERT_TRUE(result) << cpufreq::Describe(result.Error);
  EXPECT_NEAR(result.Value.Hz, 3.0e9, 1.0e-3);
  EXPECT_EQ(result.Value.Cpu, 1);
  // A bracket every 30 ns, from the first up to the first whose clock read is past 1 ms.
  EXPECT_EQ(result.Value.SamplesUsed, (1'000'000 + 29) / 30 + 1);
  EXPECT_EQ(result.Value.SamplesRejected, 0);
  // Each read takes 10 ns of a 3 GHz counter: counter, clock, counter spans 20 ns.
  EXPECT_EQ(result.Value.NarrowestBracketCycles, 60.0);
  EXPECT_EQ(counters.RestoreCalls, 1);
}

TEST(MeasureRate, ThreadThatCannotBePinnedIsMeasuredOnlyWhenTheCallerAllowsIt) {
  FaultyCounters counters;
  counters.CpuToPin = -1;
  cpufreq::MeasureSettings settings;
  settings.AllowUnpinned = true;
  const cpufreq::RateResult allowed = MeasureOn(counters, 1ms, settings);
  ASSERT_TRUE(allowed) << cpufreq::Describe(allowed.Error);
  EXPECT_NEAR(allowed.Value.Hz, 3.0e9, 1.0e-3);
  EXPECT_EQ(allowed.Value.Cpu, -1);
  EXPECT_EQ(MeasureOn(counters, 1ms).Error, MeasureError::CannotPin);
}

struct Case {
  const char* what;
  FaultyCounters::Fault fault;
  int cpuToPin;
  int stallFromBracket;
  std::int64_t clockStopsAt;
  std::chrono::nanoseconds wait;
  MeasureError expected;
  const char* detailPiece = nullptr;  // in the detail; none: the detail is Describe(expected)
  bool noCounter = false;             // CPUID declares no time-stamp counter
};

void PrintTo(const Case& c, std::ostream* out) {
  *out << c.what;
}

class MeasureRateFailure : public ::testing::TestWithParam<Case> {};

TEST_P(MeasureRateFailure, IsAnErrorValueAndTheAffinityIsRestored) {
  const Case& c = GetParam();
  FaultyCounters counters;
  counters.noCounter = c.noCounter;
  counters.fault = c.fault;
  counters.CpuToPin = c.cpuToPin;
  counters.StallFromBracket = c.stallFromBracket;
  counters.StallFromNanoseconds = 1000;
  counters.ClockStopsAtNanoseconds = c.clockStopsAt;
  const cpufreq::RateResult result = MeasureOn(counters, c.wait);
  EXPECT_EQ(result.Error, c.expected) << c.what << ": " << cpufreq::Describe(result.Error);
  if (c.detailPiece == nullptr) {
    EXPECT_EQ(result.Detail, cpufreq::Describe(c.expected)) << c.what;
  } else {
    EXPECT_NE(result.Detail.find(c.detailPiece), std::string::npos) << result.Detail;
  }
  EXPECT_FALSE(counters.Pinned) << c.what;
}

using Fault = FaultyCounters::Fault;
INSTANTIATE_TEST_SUITE_P(
    Failures, MeasureRateFailure,
    ::testing::Values(
        Case{"no wait", Fault::None, 1, -1, INT64_MAX, 0ns, MeasureError::InvalidWait},
        Case{"too long a wait", Fault::None, 1, -1, INT64_MAX, 1000001s, MeasureError::InvalidWait},
        Case{"cannot pin", Fault::None, -1, -1, INT64_MAX, 1ms, MeasureError::CannotPin},
        Case{"clock steps back", Fault::ClockStepsBack, 1, -1, INT64_MAX, 1ms,
             MeasureError::ClockWentBackwards},
        Case{"counter steps back", Fault::CounterStepsBack, 1, -1, INT64_MAX, 1ms,
             MeasureError::ClockWentBackwards},
        Case{"clock unreadable", Fault::ClockUnreadable, 1, -1, INT64_MAX, 1ms,
             MeasureError::Failed, "The clock cannot be read"},
        Case{"clock stops", Fault::None, 1, -1, 5'000'000, 1s, MeasureError::ClockStopped},
        // Every bracket after the first is stretched past the gate: fewer than three samples.
        Case{"too busy", Fault::None, 1, 1, INT64_MAX, 100ns, MeasureError::TooBusy,
             " were left out"},
        Case{"no counter", Fault::None, 1, -1, INT64_MAX, 1ms, MeasureError::NoCounter, nullptr,
             true}),
    [](const ::testing::TestParamInfo<Case>& param) {
      std::string name = param.param.what;
      for (char& ch : name) {
        ch = ch == ' ' ? '_' : ch;
      }
      return name;
    });

TEST(MeasureRateOn, MovesTheThreadThereAndGivesTheAffinityBack) {
  ScriptedHost host;
  host.CyclesPerNanosecondOn = {{3, 2}};
  const cpufreq::RateResult result =
      testing_support::On(host, [&] { return cpufreq::MeasureRateOn(3, 1ms); });
  ASSERT_TRUE(result) << result.Detail;
  EXPECT_EQ(result.Value.Cpu, 3);
  EXPECT_NEAR(result.Value.Hz, 2.0e9, 1.0e-3);
  EXPECT_EQ(host.Moves, std::vector<int>{3});
  EXPECT_FALSE(host.Pinned);
  EXPECT_EQ(host.RestoreCalls, 1);
}

TEST(MeasureRateOn, ACpuTheThreadCannotReachIsNamed) {
  ScriptedHost host;
  host.Refused = {3};
  for (const int cpu : {3, 7}) {  // refused, and not one the process may use
    const cpufreq::RateResult result =
        testing_support::On(host, [&] { return cpufreq::MeasureRateOn(cpu, 1ms); });
    EXPECT_EQ(result.Error, MeasureError::CannotPin) << cpu;
    EXPECT_EQ(result.Detail, "the thread could not be moved to CPU " + std::to_string(cpu));
    EXPECT_FALSE(host.Pinned);
  }
}

}  // namespace
