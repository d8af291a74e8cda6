#include <gtest/gtest.h>

#include <cstdint>
#include <map>

#include "engine/CoreClockUnderLoad.h"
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
  const cpufreq::CoreClock estimate = engine::CoreClockUnderLoad(counters, kCounterHz);

  EXPECT_EQ(estimate.MedianHz, 4.0e9);
  EXPECT_EQ(estimate.UpperQuartileHz, 4.0e9);
  EXPECT_EQ(estimate.LowerQuartileHz, 4.0e9);  // two slow repeats of many stay below it
  EXPECT_EQ(estimate.HighestHz, 4.0e9);
  EXPECT_LT(estimate.LowestHz, 4.0e9);
  EXPECT_EQ(core.calls, estimate.Repeats + 1);
  EXPECT_EQ(estimate.AdditionsPerRepeat % kAdditionsPerBlock, 0u);
  EXPECT_EQ(counters.RestoreCalls, 1);
}

}  // namespace
