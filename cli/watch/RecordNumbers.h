#pragma once
// The records' numbers, written in the C locale's syntax whatever the user's, so that a
// spreadsheet, pandas or a collector reads them back the same everywhere.

#include <string>

namespace cli {

// value with decimals digits after the point: FixedNumber(3193590797.4012, 2) is "3193590797.40".
std::string FixedNumber(double value, int decimals);

}  // namespace cli
