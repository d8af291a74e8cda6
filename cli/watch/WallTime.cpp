#include "cli/watch/WallTime.h"

#include <cstdio>
#include <ctime>

namespace cli {

std::string Rfc3339Time(std::chrono::system_clock::time_point time) {
  using std::chrono::duration_cast;
  using std::chrono::milliseconds;
  using std::chrono::seconds;
  // Whole seconds rounded down, so that a time before 1970 keeps its milliseconds positive.
  const auto sinceEpoch = duration_cast<milliseconds>(time.time_since_epoch());
  auto whole = duration_cast<seconds>(sinceEpoch);
  if (whole > sinceEpoch) {
    whole -= seconds(1);
  }
  const int millis = static_cast<int>((sinceEpoch - whole).count());
  const std::time_t epochSeconds = static_cast<std::time_t>(whole.count());
  std::tm civil{};
#if defined(_WIN32)
  gmtime_s(&civil, &epochSeconds);
#else
  gmtime_r(&epochSeconds, &civil);
#endif
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", civil.tm_year + 1900,
                civil.tm_mon + 1, civil.tm_mday, civil.tm_hour, civil.tm_min, civil.tm_sec, millis);
  return text;
}

}  // namespace cli
