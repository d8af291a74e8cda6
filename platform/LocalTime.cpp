/*
 * Splits one CLOCK_REALTIME reading into local calendar fields and milliseconds.
 */
#include "platform/LocalTime.h"

#include <time.h>

namespace platform {

LocalDateTime ReadLocalTime() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  tm local{};
  localtime_r(&now.tv_sec, &local);
  LocalDateTime result;
  // tm counts years from 1900 and months from 0: 101 and 0 become 2001 and 1.
  result.Year = static_cast<std::uint32_t>(local.tm_year + 1900);
  result.Month = static_cast<std::uint8_t>(local.tm_mon + 1);
  result.Day = static_cast<std::uint8_t>(local.tm_mday);
  result.DayOfWeek = static_cast<std::uint8_t>(local.tm_wday);
  result.Hour = static_cast<std::uint8_t>(local.tm_hour);
  result.Minute = static_cast<std::uint8_t>(local.tm_min);
  // A leap second shows as :60 in some zones; the record holds 0 to 59.
  result.Second = static_cast<std::uint8_t>(local.tm_sec > 59 ? 59 : local.tm_sec);
  // Cut, not rounded: 999999999 ns gives 999, so the field never reaches 1000.
  result.Milliseconds = static_cast<std::uint16_t>(now.tv_nsec / 1000000);
  return result;
}

}  // namespace platform
