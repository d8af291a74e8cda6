#include "engine/measure/CoreClockUnderLoad.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/base/CheckedMath.h"
#include "engine/base/MeasureFailure.h"
#include "engine/base/Units.h"
#include "engine/machine/PinnedThread.h"

namespace engine {

namespace {
// Long enough for the core to leave its idle clock and settle at the one it keeps under load.
constexpr std::uint64_t kWarmUpAdditions = 200000000;
// Under a millisecond of chain at 3 GHz: long against the fence costs (tens of cycles), short
// against a scheduler's time slice, so that most repeats run uninterrupted even on a shared
// processor.
constexpr std::uint64_t kAdditionsPerRepeat = 2000000;
// An odd count, so the median is one of the repeats; the median ignores the repeats slowed by
// an interrupt or a stolen time slice as long as they are fewer than half.
constexpr int kRepeats = 31;
// The short estimate's: a quarter warm-up, then fewer repeats, each longer than a scheduler's
// wake-up but still short against its time slice.
constexpr long double kShortWarmUpShare = 0.25L;
constexpr int kShortRepeats = 15;
constexpr std::chrono::milliseconds kShortestLength{10};
constexpr std::chrono::seconds kLongestLength{10};

void CheckRate(long double counterHz) {
  if (!(counterHz > 0) || !std::isfinite(counterHz)) {
    throw MeasureFailure(tscrate::MeasureError::InvalidArgument,
                         "The counter's rate must be a number above zero");
  }
}

}  // namespace

LoadPlan FullLoadPlan() {
  return LoadPlan{kWarmUpAdditions, kAdditionsPerRepeat, kRepeats};
}

LoadPlan ShortLoadPlan(std::chrono::nanoseconds length, long double counterHz) {
  CheckRate(counterHz);
  if (length < kShortestLength || length > kLongestLength) {
    throw MeasureFailure(tscrate::MeasureError::InvalidArgument,
                         "The estimate's length must be from 10 ms to 10 s");
  }
  const long double additions =
      static_cast<long double>(length.count()) / kNanosecondsPerSecondReal * counterHz;
  LoadPlan plan;
  plan.WarmUpAdditions = static_cast<std::uint64_t>(additions * kShortWarmUpShare);
  plan.Repeats = kShortRepeats;
  plan.AdditionsPerRepeat =
      static_cast<std::uint64_t>(additions * (1 - kShortWarmUpShare) / kShortRepeats);
  return plan;
}

tscrate::CoreClock CoreClockUnderLoad(Host& host, long double counterHz, const LoadPlan& plan) {
  CheckRate(counterHz);
  // Held on one CPU where the system allows it, so that the repeats time one core; a thread that
  // cannot be held is measured where it runs.
  const PinnedThread pinned(host);
  const std::uint64_t additionsPerBlock = host.AdditionsPerBlock();
  const auto runBlocks = [&host](std::uint64_t n) { host.RunAddBlocks(n); };
  const std::uint64_t blocks =
      std::max<std::uint64_t>(1, plan.AdditionsPerRepeat / additionsPerBlock);
  runBlocks(std::max<std::uint64_t>(1, plan.WarmUpAdditions / additionsPerBlock));

  tscrate::CoreClock estimate;
  estimate.Repeats = plan.Repeats;
  estimate.AdditionsPerRepeat = blocks * additionsPerBlock;
  std::vector<long double> rates;
  for (int repeat = 0; repeat < plan.Repeats; ++repeat) {
    const std::uint64_t before = host.ReadFencedCounter();
    runBlocks(blocks);
    const std::uint64_t after = host.ReadFencedCounter();
    const long double cycles = static_cast<long double>(after - before);
    rates.push_back(
        Checked(Divide(static_cast<long double>(estimate.AdditionsPerRepeat), cycles) * counterHz));
  }
  std::sort(rates.begin(), rates.end());
  estimate.MedianHz = static_cast<double>(rates[rates.size() / 2]);
  estimate.LowerQuartileHz = static_cast<double>(rates[rates.size() / 4]);
  estimate.UpperQuartileHz = static_cast<double>(rates[rates.size() - 1 - rates.size() / 4]);
  estimate.LowestHz = static_cast<double>(rates.front());
  estimate.HighestHz = static_cast<double>(rates.back());
  return estimate;
}

}  // namespace engine
