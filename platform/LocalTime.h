#pragma once
// The local calendar date and time of day, read from the system clock.

#include <cstdint>

namespace platform {

struct LocalDateTime {
  std::uint32_t Year = 0;    // full year, 2001
  std::uint8_t Month = 0;    // 1 = January
  std::uint8_t Day = 0;      // day of the month, from 1
  std::uint8_t DayOfWeek = 0;  // 0 = Sunday
  std::uint8_t Hour = 0;
  std::uint8_t Minute = 0;
  std::uint8_t Second = 0;
  std::uint16_t Milliseconds = 0;
};

// One reading of the wall clock in the local time zone, so date and time always belong together.
LocalDateTime ReadLocalTime();

}  // namespace platform
