#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <map>

#include "engine/base/MeasureFailure.h"
#include "engine/measure/CoreClockUnderLoad.h"
#include "tests/engine/ScriptedHost.h"

namespace {

using testing_support::ScriptedHost;

constexpr std::uint64_t kAdditionsPerBlock = 100;
constexpr long double kCounterHz = 3.0e9L;  // the script's 3 cycles per nanosecond

// A core that runs 4 additions per simulated nanosecond (4 GHz), of which some calls stall.
struct ScriptedCore {
  ScriptedHost& counters;
  int calls = 0;
  std::map<int, std::int64_t> stallAtCall;  // call number (0 is the warm-up) -> extra ns
  void operator()(std::uint64_t blocks) {
    counters.NowNanoseconds += static_cast<std::int64_t>(blocks * kAdditionsPerBlock / 4);
    const auto stall = stallAtCall.find(calls++);
    if (stall != stallAtCall.end()) {
      counters.NowNanoseconds += stall->second;
    }
  }
};

TEST(EstimateCoreClock, TakesTheMedianOfTheRepeatsAndIgnoresTheWarmUp) {
  ScriptedHost counters;
  counters.ReadNanoseconds = 0;  // the counter reads cost nothing, so the chain alone is timed
  // A slow warm-up and two stalled repeats.
  ScriptedCore core{counters, 0, {{0, 50000000}, {3, 200000}, {9, 400000}}};
  counters.AdditionsPerBlockCount = kAdditionsPerBlock;
  counters.Core = [&core](std::uint64_t blocks) { core(blocks); };
  const tscrate::CoreClock estimate = engine::CoreClockUnderLoad(counters, kCounterHz);

  EXPECT_EQ(estimate.MedianHz, 4.0e9);
  EXPECT_EQ(estimate.UpperQuartileHz, 4.0e9);
  EXPECT_EQ(estimate.LowerQuartileHz, 4.0e9);  // two slow repeats of many stay below it
  EXPECT_EQ(estimate.HighestHz, 4.0e9);
  EXPECT_LT(estimate.LowestHz, 4.0e9);
  EXPECT_EQ(core.calls, estimate.Repeats + 1);
  EXPECT_EQ(estimate.AdditionsPerRepeat % kAdditionsPerBlock, 0u);
  EXPECT_EQ(counters.RestoreCalls, 1);
}

// Every repeat at its own rate, in an order that is not the sorted one: repeat r stalls for
// (7r mod 31) us. The median, quartiles and extremes are then each one particular repeat.
TEST(EstimateCoreClock, MedianAndQuartilesAreTheMiddleRepeatsInOrderOfRate) {
  ScriptedHost counters;
  counters.ReadNanoseconds = 0;
  ScriptedCore core{counters, 0, {}};
  for (int repeat = 0; repeat < 31; ++repeat) {
    core.stallAtCall[repeat + 1] = 1000 * ((7 * repeat) % 31);
  }
  counters.AdditionsPerBlockCount = kAdditionsPerBlock;
  counters.Core = [&core](std::uint64_t blocks) { core(blocks); };
  const tscrate::CoreClock estimate = engine::CoreClockUnderLoad(counters, kCounterHz);
  ASSERT_EQ(estimate.Repeats, 31);
  ASSERT_EQ(estimate.AdditionsPerRepeat, 2000000u);

  // A repeat of 2e6 additions at 4 per ns, stalled j us: 2e6 / (500 us + j us).
  const auto rateStalled = [](int microseconds) {
    return 2.0e6L / ((500.0L + microseconds) * 1.0e-6L);
  };
  struct Figure {
    const char* what;
    double hz;
    int stallMicroseconds;  // of the repeat it must be
  };
  // Sorted by rate, the i-th of the 31 repeats is the one stalled 30 - i us.
  for (const Figure& f :
       {Figure{"median", estimate.MedianHz, 30 - 15},
        Figure{"lower quartile", estimate.LowerQuartileHz, 30 - 7},
        Figure{"upper quartile", estimate.UpperQuartileHz, 30 - 23},
        Figure{"lowest", estimate.LowestHz, 30}, Figure{"highest", estimate.HighestHz, 0}}) {
    const long double expected = rateStalled(f.stallMicroseconds);
    EXPECT_LE(std::abs(f.hz - expected), expected * 1.0e-15L)
        << f.what << ": " << static_cast<double>(f.hz) << " Hz, not "
        << static_cast<double>(expected);
  }
}

// A counter rate that is no rate turns the cycles into no seconds: refused before any load runs.
TEST(EstimateCoreClock, RefusesACounterRateThatIsNotAboveZero) {
  for (const long double hz : {0.0L, -3.0e9L, std::nanl(""), HUGE_VALL}) {
    ScriptedHost counters;
    bool ran = false;
    counters.Core = [&ran](std::uint64_t) { ran = true; };
    try {
      engine::CoreClockUnderLoad(counters, hz);
      ADD_FAILURE() << "a rate of " << static_cast<double>(hz) << " Hz was taken";
    } catch (const engine::MeasureFailure& failure) {
      EXPECT_EQ(failure.Reason(), tscrate::MeasureError::InvalidArgument);
    }
    EXPECT_FALSE(ran) << static_cast<double>(hz);
  }
}

}  // namespace
