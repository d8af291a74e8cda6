#include <gtest/gtest.h>
#include <sched.h>

#include "platform/Errors.h"
#include "tests/cli/ScriptedPreciseCounters.h"
#include "timebase/PreciseFrequency.h"

namespace {

using testing_support::ScriptedPreciseCounters;
using timebase::kBracketsPerSample;
using timebase::kSampleCount;
using timebase::MeasurePreciseFrequency;
using timebase::PreciseResult;

constexpr long double kWaitSeconds = 0.01L;
constexpr long double kScriptedHz = 3.0e9L;  // 3 cycles per simulated nanosecond

// Stalls every bracket of one sample by the same time.
void StallSample(ScriptedPreciseCounters& counters, int sample, std::int64_t nanoseconds) {
  for (int b = 0; b < kBracketsPerSample; ++b) {
    counters.StalledBrackets[sample * kBracketsPerSample + b] = nanoseconds;
  }
}

TEST(PreciseFrequency, StraightLineGivesItsExactSlope) {
  ScriptedPreciseCounters counters;
  const PreciseResult result = MeasurePreciseFrequency(counters, kWaitSeconds);

  EXPECT_EQ(result.FrequencyHz, kScriptedHz);
  EXPECT_EQ(result.UncertaintyHz, 0.0L);
  EXPECT_EQ(result.SamplesUsed, kSampleCount);
  EXPECT_EQ(result.SamplesRejected, 0);
  EXPECT_EQ(result.NarrowestBracketCycles, 60.0L);  // two reads of 10 ns at 3 cycles per ns
  EXPECT_EQ(result.PinnedCpu, 1);
  EXPECT_EQ(counters.PinCalls, 1);
  EXPECT_EQ(counters.RestoreCalls, 1);
  // The samples span the wait: the simulated clock ran at least that long.
  EXPECT_GE(counters.NowNanoseconds, 10000000);
}

TEST(PreciseFrequency, OneStalledBracketIsOutvotedByTheNarrowestOfItsSample) {
  ScriptedPreciseCounters counters;
  counters.StalledBrackets[10 * kBracketsPerSample + 3] = 5000;
  const PreciseResult result = MeasurePreciseFrequency(counters, kWaitSeconds);

  EXPECT_EQ(result.FrequencyHz, kScriptedHz);
  EXPECT_EQ(result.SamplesRejected, 0);
  EXPECT_EQ(result.SamplesUsed, kSampleCount);
}

TEST(PreciseFrequency, SampleDisturbedThroughoutIsRejectedAndCounted) {
  // A stall of 1 us in the middle of each bracket shifts the sample's midpoint by 0.5 us: kept,
  // that sample would bend the line by far more than the last bits of an extended real.
  for (const int sample : {0, 17, kSampleCount - 1}) {
    ScriptedPreciseCounters counters;
    StallSample(counters, sample, 1000);
    const PreciseResult result = MeasurePreciseFrequency(counters, kWaitSeconds);

    EXPECT_EQ(result.SamplesRejected, 1) << "sample " << sample;
    EXPECT_EQ(result.SamplesUsed, kSampleCount - 1) << "sample " << sample;
    EXPECT_EQ(result.FrequencyHz, kScriptedHz) << "sample " << sample;
  }
}

TEST(PreciseFrequency, SlightlyWiderBracketsAreKeptAndShowInTheUncertainty) {
  // Every other sample stalls by 4 ns: its bracket stays under twice the narrowest, so it is
  // used, and its midpoint sits 2 ns early against its clock reading.
  ScriptedPreciseCounters counters;
  for (int sample = 1; sample < kSampleCount; sample += 2) {
    StallSample(counters, sample, 4);
  }
  const PreciseResult result = MeasurePreciseFrequency(counters, kWaitSeconds);
  EXPECT_EQ(result.SamplesRejected, 0);

  // Residuals of about 3 cycles over a span of 1e7 ns give a standard error of about
  // 3 * sqrt(12 / 64) / 1e7 cycles per ns, that is 130 Hz...
  EXPECT_NEAR(static_cast<double>(result.UncertaintyHz), 130.0, 15.0);
  // ...and the alternate offsets tilt the line by less than that.
  EXPECT_NEAR(static_cast<double>(result.FrequencyHz), 3.0e9, 130.0);
}

TEST(PreciseFrequency, TooManyDisturbedSamplesEndWithAnErrorAndRestoreTheAffinity) {
  ScriptedPreciseCounters counters;
  for (int sample = 2; sample < kSampleCount; ++sample) {
    StallSample(counters, sample, 1000);
  }
  EXPECT_THROW(MeasurePreciseFrequency(counters, kWaitSeconds), platform::Error);
  EXPECT_EQ(counters.RestoreCalls, 1);
  EXPECT_FALSE(counters.Pinned);
}

TEST(PreciseFrequency, RunsUnpinnedWhenPinningFails) {
  ScriptedPreciseCounters counters;
  counters.CpuToPin = -1;
  const PreciseResult result = MeasurePreciseFrequency(counters, kWaitSeconds);
  EXPECT_EQ(result.PinnedCpu, -1);
  EXPECT_EQ(result.FrequencyHz, kScriptedHz);
  EXPECT_EQ(counters.RestoreCalls, 0);  // nothing to give back
}

TEST(PreciseFrequency, RefusesWaitsOutsideItsRange) {
  for (const long double wait : {0.0L, -1.0L, timebase::kLongestPreciseWaitSeconds * 2}) {
    ScriptedPreciseCounters counters;
    EXPECT_THROW(MeasurePreciseFrequency(counters, wait), platform::Error) << wait;
    EXPECT_EQ(counters.PinCalls, 0);
  }
}

// Plausibility only: the real counters give a positive rate in a sane range, the fit leaves a
// small uncertainty, and the thread gets its affinity back.
TEST(PreciseFrequencyOnThisMachine, IsPlausibleAndRestoresTheAffinity) {
  cpu_set_t before{};
  ASSERT_EQ(sched_getaffinity(0, sizeof before, &before), 0);

  platform::SystemPreciseCounters counters;
  const PreciseResult result = MeasurePreciseFrequency(counters, kWaitSeconds);

  EXPECT_GT(result.FrequencyHz, 1.0e8L);
  EXPECT_LT(result.FrequencyHz, 1.0e10L);
  EXPECT_LT(result.UncertaintyHz, result.FrequencyHz * 1e-3L);
  EXPECT_GE(result.SamplesUsed, 3);
  EXPECT_EQ(result.SamplesUsed + result.SamplesRejected, kSampleCount);

  cpu_set_t after{};
  ASSERT_EQ(sched_getaffinity(0, sizeof after, &after), 0);
  EXPECT_TRUE(CPU_EQUAL(&before, &after));
}

}  // namespace
