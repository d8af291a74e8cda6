#include "engine/CoreClock.h"

#include <algorithm>
#include <vector>

#include "engine/FloatChecks.h"
#include "engine/PinnedThread.h"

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

}  // namespace

CoreClockEstimate EstimateCoreClock(engine::PreciseCounters& counters, long double counterHz,
                                    std::uint64_t additionsPerBlock,
                                    const std::function<void(std::uint64_t)>& runBlocks) {
  PinnedThread pinned(counters);
  const std::uint64_t blocks = std::max<std::uint64_t>(1, kAdditionsPerRepeat / additionsPerBlock);
  runBlocks(std::max<std::uint64_t>(1, kWarmUpAdditions / additionsPerBlock));

  CoreClockEstimate estimate;
  estimate.Repeats = kRepeats;
  estimate.AdditionsPerRepeat = blocks * additionsPerBlock;
  std::vector<long double> rates;
  for (int repeat = 0; repeat < kRepeats; ++repeat) {
    const std::uint64_t before = counters.ReadFencedCounter();
    runBlocks(blocks);
    const std::uint64_t after = counters.ReadFencedCounter();
    const long double cycles = static_cast<long double>(after - before);
    rates.push_back(engine::Checked(
        engine::Divide(static_cast<long double>(estimate.AdditionsPerRepeat), cycles) *
        counterHz));
  }
  std::sort(rates.begin(), rates.end());
  estimate.MedianHz = rates[rates.size() / 2];
  estimate.LowerQuartileHz = rates[rates.size() / 4];
  estimate.UpperQuartileHz = rates[rates.size() - 1 - rates.size() / 4];
  estimate.LowestHz = rates.front();
  estimate.HighestHz = rates.back();
  return estimate;
}

}  // namespace engine
