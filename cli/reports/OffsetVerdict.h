#pragma once
// What the reports say of a CPU's counter against the first CPU's, from its offset's bounds.

#include <string>

#include "cli/allcpus/AllCpus.h"

namespace cli {

// "counters agree within N ns", "CPU k's counter is ahead by at least N ns", or the first CPU's
// ahead; and when the bounds cross, that.
std::string OffsetVerdict(const CpuOffset& offset, int firstCpu, long double nanosecondsPerCycle);

}  // namespace cli
