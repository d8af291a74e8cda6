/*
 * Words the bounds on a counter offset as one sentence, testing the cases in an order where each
 * relies on those before it.
 */
#include "cli/reports/OffsetVerdict.h"

#include <algorithm>

#include "cli/reports/Numbers.h"

namespace cli {

std::string OffsetVerdict(const CpuOffset& offset, int firstCpu, long double nanosecondsPerCycle) {
  if (!offset.Bounds) {
    return "not measured: " + offset.Unavailable;
  }
  const tscrate::OffsetBounds& b = *offset.Bounds;
  // Must come before the sign tests: bounds of 10 and -5 would otherwise pass for a lead of 10
  // cycles.
  if (b.LowerCycles > b.UpperCycles) {
    return "the bounds cross: the counters moved against each other during the exchange";
  }
  if (b.LowerCycles <= 0 && b.UpperCycles >= 0) {
    // The bound farther from zero counts: -50 and 30 cycles at 0.4 ns give 20.0 ns.
    const auto widest = static_cast<long double>(std::max(-b.LowerCycles, b.UpperCycles));
    return "counters agree within " + TenthsNumber(widest * nanosecondsPerCycle) + " ns";
  }
  if (b.LowerCycles > 0) {
    return "CPU " + std::to_string(offset.Cpu) + "'s counter is ahead by at least " +
           TenthsNumber(b.LowerCycles * nanosecondsPerCycle) + " ns";
  }
  // Only a negative upper bound is left; it is the one nearer zero, hence "at least".
  return "CPU " + std::to_string(firstCpu) + "'s counter is ahead by at least " +
         TenthsNumber(-b.UpperCycles * nanosecondsPerCycle) + " ns";
}

}  // namespace cli
