#pragma once
// A wall-clock time as RFC 3339 gives it, in UTC to the millisecond: "2026-12-18T07:40:01.123Z";
// and the time of day alone, "07:40:01", for the live table's heading.

#include <chrono>
#include <string>

namespace cli {

std::string Rfc3339Time(std::chrono::system_clock::time_point time);
std::string TimeOfDay(std::chrono::system_clock::time_point time);

}  // namespace cli
