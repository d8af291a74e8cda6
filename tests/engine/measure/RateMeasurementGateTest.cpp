// What a kept bracket whose clock read is not at its middle does to the precise method's rate
// and to its uncertainty, on scripted counters over a wait short enough to follow by hand.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/measure/RateMeasurement.h"
#include "engine/measure/StreamingLineFit.h"
#include "tests/engine/ScriptedHost.h"

namespace {

using testing_support::ScriptedHost;

// A wait of 300 ns: brackets 0 to 10, each a counter read, a clock read and a counter read of
// 10 ns, at 3 cycles a nanosecond; the first read of the clock, at 0, is thrown away. Bracket 4's
// clock read stalls 16 ns: the bracket is 108 cycles wide, under the gate of 120, and its clock
// read lies 8 ns after its middle. The sample is that clock read against the counter at the
// middle, so the line sees that one point 8 ns late; nothing else of it changes.
TEST(RateMeasurementGate, TiltsTheRateByItsClockReadsOffsetFromTheMiddle) {
  constexpr int kLate = 4;
  constexpr std::int64_t kStall = 16;
  constexpr std::int64_t kWait = 300;
  ScriptedHost counters;
  counters.StalledBrackets[kLate] = kStall;

  // Each bracket's clock read in simulated ns, and the counter at its middle in half cycles from
  // the first bracket's opening read (at 10 ns). Only bracket 4's read is off its middle.
  std::vector<std::int64_t> clock;
  std::vector<std::int64_t> halfCycles;
  for (int b = 0; b <= 10; ++b) {
    const std::int64_t opening = 10 + 30 * b + (b > kLate ? kStall : 0);
    const std::int64_t read = opening + 10 + (b == kLate ? kStall : 0);
    const std::int64_t closing = read + 10;
    clock.push_back(read);
    halfCycles.push_back(3 * (opening - 10) + 3 * (closing - 10));
  }

  // The least-squares slope through those points, in half cycles per ns.
  long double meanX = 0;
  long double meanY = 0;
  for (std::size_t i = 0; i < clock.size(); ++i) {
    meanX += static_cast<long double>(clock[i] - clock[0]) / 11;
    meanY += static_cast<long double>(halfCycles[i]) / 11;
  }
  long double squares = 0;
  long double products = 0;
  engine::StreamingLineFit fit(kWait);
  for (std::size_t i = 0; i < clock.size(); ++i) {
    const long double dx = static_cast<long double>(clock[i] - clock[0]) - meanX;
    squares += dx * dx;
    products += dx * (static_cast<long double>(halfCycles[i]) - meanY);
    fit.Add(clock[i] - clock[0], halfCycles[i]);
  }
  const long double expectedHz = products / squares / 2 * 1.0e9L;

  const engine::MeasuredRate result = engine::MeasureRate(counters, 300e-9L);
  ASSERT_EQ(result.SamplesUsed, 11);
  EXPECT_EQ(result.SamplesRejected, 0);
  EXPECT_GT(std::abs(expectedHz - 3.0e9L), 1.0e6L);  // the tilt: several hundred ppm
  EXPECT_LE(std::abs(result.FrequencyHz - expectedHz), expectedHz * 1.0e-15L);

  // The uncertainty is the fit's standard error of those same points, turned from half cycles
  // per ns into Hz as the rate is.
  const long double expectedUncertaintyHz = fit.Fit().StandardError / 2 * 1.0e9L;
  EXPECT_GT(expectedUncertaintyHz, 0.0L);
  EXPECT_LE(std::abs(result.UncertaintyHz - expectedUncertaintyHz),
            expectedUncertaintyHz * 1.0e-9L);
}

}  // namespace
