#include "timebase/PreciseFrequency.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "platform/Errors.h"
#include "platform/FloatChecks.h"
#include "timebase/PinnedThread.h"

namespace timebase {

namespace {

// A sample whose narrowest bracket is more than this many times the narrowest of all samples
// was disturbed throughout (a burst of interrupts, a stolen time slice) and is left out.
constexpr long double kRejectWidthFactor = 2.0L;
// A line through two points has no scatter to estimate its uncertainty from.
constexpr int kMinimumSamples = 3;
constexpr long double kNanosecondsPerSecond = 1.0e9L;

__extension__ typedef __int128 Wide;

// One moment seen by both counters: the clock read and the counter reads just before and after.
struct Sample {
  std::uint64_t counterBefore = 0;
  std::uint64_t widthCycles = 0;  // counter cycles from the read before to the read after
  std::int64_t clockNanoseconds = 0;
};

// Signed, so that a counter that stepped back (possible only on a thread that could not be
// pinned) gives a wrong sample rather than one 2^64 cycles away.
std::int64_t CyclesSince(const Sample& first, const Sample& later) {
  return static_cast<std::int64_t>(later.counterBefore - first.counterBefore);
}

Sample TakeSample(platform::PreciseCounters& counters) {
  // The first clock read after other work (the pinning system call, a long wait) runs on cold
  // code and data and takes several times as long; this read is thrown away so that the
  // brackets below time a warm one.
  counters.ReadClockNanoseconds();
  Sample best;
  for (int bracket = 0; bracket < kBracketsPerSample; ++bracket) {
    const std::uint64_t before = counters.ReadFencedCounter();
    const std::int64_t clock = counters.ReadClockNanoseconds();
    const std::uint64_t after = counters.ReadFencedCounter();
    const std::uint64_t width = after - before;
    if (bracket == 0 || width < best.widthCycles) {
      best = Sample{before, width, clock};
    }
  }
  return best;
}

std::vector<Sample> TakeSamplesThroughWait(platform::PreciseCounters& counters,
                                           long double waitSeconds) {
  const auto waitNanoseconds = static_cast<std::int64_t>(
      std::llround(static_cast<double>(waitSeconds * kNanosecondsPerSecond)));
  std::vector<Sample> samples;
  samples.reserve(kSampleCount);
  const std::int64_t start = counters.ReadClockNanoseconds();
  for (int i = 0; i < kSampleCount; ++i) {
    const std::int64_t target = start + waitNanoseconds * i / (kSampleCount - 1);
    // Polling the clock rather than the counter keeps the clock's code warm through the wait.
    while (counters.ReadClockNanoseconds() < target) {
    }
    samples.push_back(TakeSample(counters));
  }
  return samples;
}

// Counter midpoint against clock time, by least squares. Sums are exact integers (the midpoint
// doubled, so it stays whole), which keeps every digit over the longest wait.
void FitLine(const std::vector<Sample>& used, PreciseResult& result) {
  const Sample& first = used.front();
  const auto n = static_cast<Wide>(used.size());
  Wide sumX = 0;
  Wide sumY = 0;
  Wide sumXX = 0;
  Wide sumXY = 0;
  for (const Sample& s : used) {
    const Wide x = s.clockNanoseconds - first.clockNanoseconds;
    const Wide y = 2 * static_cast<Wide>(CyclesSince(first, s)) + static_cast<Wide>(s.widthCycles);
    sumX += x;
    sumY += y;
    sumXX += x * x;
    sumXY += x * y;
  }
  const Wide spreadX = n * sumXX - sumX * sumX;  // n times the sum of squared deviations
  const Wide spreadXY = n * sumXY - sumX * sumY;
  // y counts half cycles, so the slope in cycles per nanosecond is half the fitted one.
  const long double cyclesPerNanosecond =
      platform::Divide(static_cast<long double>(spreadXY), static_cast<long double>(spreadX)) *
      0.5L;
  result.FrequencyHz = platform::Checked(cyclesPerNanosecond * kNanosecondsPerSecond);

  const long double count = static_cast<long double>(used.size());
  const long double meanX = static_cast<long double>(sumX) / count;
  const long double meanY = static_cast<long double>(sumY) / count * 0.5L;
  long double squaredResiduals = 0;
  for (const Sample& s : used) {
    const long double x = static_cast<long double>(s.clockNanoseconds - first.clockNanoseconds);
    const long double y = static_cast<long double>(CyclesSince(first, s)) +
                          static_cast<long double>(s.widthCycles) * 0.5L;
    const long double residual = (y - meanY) - cyclesPerNanosecond * (x - meanX);
    squaredResiduals += residual * residual;
  }
  const long double variance = platform::Divide(squaredResiduals, count - 2);
  const long double squaredDeviationsX = static_cast<long double>(spreadX) / count;
  result.UncertaintyHz =
      platform::SquareRoot(platform::Divide(variance, squaredDeviationsX)) * kNanosecondsPerSecond;
}

}  // namespace

PreciseResult MeasurePreciseFrequency(platform::PreciseCounters& counters,
                                      long double waitSeconds) {
  if (!(waitSeconds > 0) || waitSeconds > kLongestPreciseWaitSeconds) {
    throw platform::Error("The wait of a precise measurement must lie above 0 and at most " +
                          std::to_string(static_cast<long long>(kLongestPreciseWaitSeconds)) +
                          " seconds");
  }
  PinnedThread pinned(counters);
  const std::vector<Sample> samples = TakeSamplesThroughWait(counters, waitSeconds);

  PreciseResult result;
  result.PinnedCpu = pinned.Cpu();
  std::uint64_t narrowest = std::numeric_limits<std::uint64_t>::max();
  for (const Sample& s : samples) {
    narrowest = std::min(narrowest, s.widthCycles);
  }
  result.NarrowestBracketCycles = static_cast<long double>(narrowest);
  const long double widest = result.NarrowestBracketCycles * kRejectWidthFactor;
  std::vector<Sample> used;
  for (const Sample& s : samples) {
    if (static_cast<long double>(s.widthCycles) > widest) {
      ++result.SamplesRejected;
    } else {
      used.push_back(s);
    }
  }
  result.SamplesUsed = static_cast<int>(used.size());
  if (result.SamplesUsed < kMinimumSamples) {
    throw platform::Error("Too many disturbed samples: " + std::to_string(result.SamplesRejected) +
                          " of " + std::to_string(kSampleCount) +
                          " were left out, the machine is too busy to measure precisely");
  }
  FitLine(used, result);
  return result;
}

}  // namespace timebase
