#include "cli/clocks/ClockVerdictWait.h"

namespace cli {

tscrate::ClockVerdict AwaitCompleteVerdict(const VerdictReader& reader) {
  tscrate::ClockVerdict verdict = reader.Read();
  // The pauses are counted rather than timed, so that the bound holds on a script as it does on
  // the machine; a read itself is short beside the interval.
  for (std::chrono::milliseconds waited{0}; !verdict.Complete && waited < kLongestVerdictWait;
       waited += kVerdictReadInterval) {
    reader.Pause(kVerdictReadInterval);
    verdict = reader.Read();
  }
  return verdict;
}

}  // namespace cli
