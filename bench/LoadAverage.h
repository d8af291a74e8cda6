#pragma once
// The machine's load beside every figure a benchmark prints: the kernel's load averages over 1, 5
// and 15 minutes, as /proc/loadavg gives them ("2.79 3.00 4.21").

#include <string>

namespace bench {

std::string LoadAverage();

}  // namespace bench
