// Where the precise method's wait ends, and which of its brackets are its samples, on scripted
// counters: a bracket is three reads of 10 ns, so one starts every 30 ns, and its clock read lies
// 30 * b ns after the first bracket's.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <ostream>

#include "engine/measure/RateMeasurement.h"
#include "engine/measure/StreamingLineFit.h"
#include "tests/engine/ScriptedHost.h"

namespace {

using engine::MeasuredRate;
using engine::MeasureRate;
using testing_support::ScriptedHost;

constexpr long double kScriptedHz = 3.0e9L;

long double LastPlaces(long double value, int places) {
  return std::abs(value) * std::numeric_limits<long double>::epsilon() * places;
}

struct WaitCase {
  const char* what;
  long double waitSeconds;
  int undisturbed;  // brackets before every clock read stalls a microsecond; -1: none stalls
  std::int64_t samples;
  std::int64_t rejected = 0;
};

// Test names show the case by its name rather than its bytes.
void PrintTo(const WaitCase& row, std::ostream* out) {
  *out << row.what;
}

class WaitEndTest : public ::testing::TestWithParam<WaitCase> {};

// The wait ends with the first bracket whose clock read is at or past its end, or with the first
// bracket stretched far past the gate.
TEST_P(WaitEndTest, EndsAtTheFirstClockReadAtOrPastTheEnd) {
  ScriptedHost counters;
  counters.StallFromBracket = GetParam().undisturbed;
  counters.StallFromNanoseconds = 1000;
  const MeasuredRate result = MeasureRate(counters, GetParam().waitSeconds);
  EXPECT_EQ(result.SamplesUsed, GetParam().samples) << GetParam().what;
  EXPECT_EQ(result.SamplesRejected, GetParam().rejected) << GetParam().what;
  EXPECT_LE(std::abs(result.FrequencyHz - kScriptedHz), LastPlaces(kScriptedHz, 4))
      << GetParam().what;
}

INSTANTIATE_TEST_SUITE_P(
    Waits, WaitEndTest,
    ::testing::Values(
        // Bracket 10's clock read lands on the end exactly: brackets 0 to 10.
        WaitCase{"a whole number of brackets", 300e-9L, -1, 11},
        WaitCase{"a nanosecond short of it", 299e-9L, -1, 11},
        // Bracket 10's read falls a nanosecond short: bracket 11 ends the wait.
        WaitCase{"a nanosecond past it", 301e-9L, -1, 12},
        // A wait of 480 ns has blocks of 30 ns, one bracket each: the undisturbed brackets at its
        // start are the samples, in as many blocks as the fit needs at the least (one fewer is
        // too busy: RateMeasurementTest's failures), and the stalled one that ends it is left out.
        WaitCase{"samples in exactly the blocks the fit needs", 480e-9L, engine::kMinimumFitBlocks,
                 engine::kMinimumFitBlocks, 1}));

}  // namespace
