#include "cli/clocks/ClockVerdictWait.h"

#include <optional>

namespace cli {

ClockDriftSample SampleClockDrift() {
  const auto before = std::chrono::steady_clock::now().time_since_epoch();
  const auto clocks = tscrate::steady_clock::now().time_since_epoch();
  const auto after = std::chrono::steady_clock::now().time_since_epoch();
  const std::chrono::nanoseconds middle =
      std::chrono::duration_cast<std::chrono::nanoseconds>(before + (after - before) / 2);
  return {middle, (clocks - middle).count(),
          std::chrono::duration_cast<std::chrono::nanoseconds>(after - before).count()};
}

tscrate::ClockVerdict AwaitCompleteVerdict(const VerdictReader& reader,
                                           std::vector<ClockDriftSample>* drift) {
  // Each sample counts from the first one's time.
  std::optional<std::chrono::nanoseconds> origin;
  const auto sample = [&] {
    if (drift != nullptr) {
      ClockDriftSample taken = reader.Sample();
      origin = origin.value_or(taken.At);
      taken.At -= *origin;
      drift->push_back(taken);
    }
  };
  tscrate::ClockVerdict verdict = reader.Read();
  sample();
  // The pauses are counted rather than timed, so that the bound holds on a script as it does on
  // the machine; a read itself is short beside the interval.
  for (std::chrono::milliseconds waited{0}; !verdict.Complete && waited < kLongestVerdictWait;
       waited += kVerdictReadInterval) {
    reader.Pause(kVerdictReadInterval);
    verdict = reader.Read();
    sample();
  }
  return verdict;
}

}  // namespace cli
