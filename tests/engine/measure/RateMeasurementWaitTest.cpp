// Where the precise method's wait ends, and where a disturbed wait stops giving a rate, on
// scripted counters: a bracket is three reads of 10 ns, so one starts every 30 ns, and its
// clock read lies 30 * b ns after the first bracket's.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <ostream>
#include <string>

#include "engine/base/MeasureFailure.h"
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
  std::int64_t samples;
};

// Test names show the case by its name rather than its bytes.
void PrintTo(const WaitCase& row, std::ostream* out) {
  *out << row.what;
}

class WaitEndTest : public ::testing::TestWithParam<WaitCase> {};

// The wait ends with the first bracket whose clock read is at or past its end.
TEST_P(WaitEndTest, EndsAtTheFirstClockReadAtOrPastTheEnd) {
  ScriptedHost counters;
  const MeasuredRate result = MeasureRate(counters, GetParam().waitSeconds);
  EXPECT_EQ(result.SamplesUsed, GetParam().samples) << GetParam().what;
  EXPECT_EQ(result.SamplesRejected, 0) << GetParam().what;
  EXPECT_LE(std::abs(result.FrequencyHz - kScriptedHz), LastPlaces(kScriptedHz, 4))
      << GetParam().what;
}

INSTANTIATE_TEST_SUITE_P(
    Waits, WaitEndTest,
    ::testing::Values(
        // Bracket 10's clock read lands on the end exactly: brackets 0 to 10.
        WaitCase{"a whole number of brackets", 300e-9L, 11},
        WaitCase{"a nanosecond short of it", 299e-9L, 11},
        // Bracket 10's read falls a nanosecond short: bracket 11 ends the wait.
        WaitCase{"a nanosecond past it", 301e-9L, 12}));

struct BusyCase {
  const char* what;
  int undisturbed;  // brackets before every clock read stalls for a microsecond
  bool measured;
};

// Test names show the case by its name rather than its bytes.
void PrintTo(const BusyCase& row, std::ostream* out) {
  *out << row.what;
}

class TooBusyTest : public ::testing::TestWithParam<BusyCase> {};

// A wait of 480 ns has blocks of 30 ns, one bracket each. The undisturbed brackets at its start
// are the samples; every later bracket is far wider than the gate and its stall ends the wait.
TEST_P(TooBusyTest, NeedsSamplesInTheMinimumNumberOfBlocks) {
  ScriptedHost counters;
  counters.StallFromBracket = GetParam().undisturbed;
  counters.StallFromNanoseconds = 1000;
  if (GetParam().measured) {
    const MeasuredRate result = MeasureRate(counters, 480e-9L);
    EXPECT_EQ(result.SamplesUsed, GetParam().undisturbed) << GetParam().what;
    EXPECT_LE(std::abs(result.FrequencyHz - kScriptedHz), LastPlaces(kScriptedHz, 4))
        << GetParam().what;
  } else {
    try {
      MeasureRate(counters, 480e-9L);
      ADD_FAILURE() << GetParam().what << ": measured";
    } catch (const engine::MeasureFailure& error) {
      EXPECT_NE(std::string(error.what()).find("too busy"), std::string::npos) << error.what();
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Blocks, TooBusyTest,
    ::testing::Values(BusyCase{"exactly the minimum of blocks", engine::kMinimumFitBlocks, true},
                      BusyCase{"one block fewer", engine::kMinimumFitBlocks - 1, false}));

}  // namespace
