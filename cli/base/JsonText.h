#pragma once
// JSON as nlohmann's writer lays it out, but with every number in the fewest digits that read
// back as it, which std::to_chars gives. nlohmann's own digits (Grisu2) are the fewest for almost
// every number but not for all: a figure rounded to 0.000649 came out as 0.0006489999999999999.

#include <nlohmann/json.hpp>
#include <string>

namespace cli {

// A number as nlohmann writes it (a point from 1e-4 on and below 1e15, ".0" after a whole
// number, an exponent outside), in its shortest digits; "null" when it is not finite.
std::string JsonNumberText(double value);

// The document on one line (indent below 0, as dump() writes it) or with indent spaces a level
// (as dump(indent)). Text that is not UTF-8 (a log line, a clock source's name from the kernel)
// has U+FFFD for each bad byte rather than making the document invalid.
std::string JsonText(const nlohmann::ordered_json& value, int indent);

}  // namespace cli
