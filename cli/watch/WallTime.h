#pragma once
// A wall-clock time as RFC 3339 gives it, in UTC to the millisecond: "2026-12-18T07:40:01.123Z".

#include <chrono>
#include <string>

namespace cli {

std::string Rfc3339Time(std::chrono::system_clock::time_point time);

}  // namespace cli
