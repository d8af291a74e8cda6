#include "timebase/Timedateu.h"

#include <new>

#include "platform/FloatChecks.h"

namespace {
// The log is sized once, at construction, and never grows.
constexpr std::int32_t kLogEntries = 100000;
constexpr const char* kNoPerformanceCounterMessage =
    " Run the program only on computer with a Pentium processor ";
// Julian day 0 to 1900-01-01 0h: 2415020.5 days of 86400 s.
constexpr long double kEpochJulianDay = 2415020.5L;
constexpr long double kEpochSeconds = 208657771200.0L;
}  // namespace

TimeDate::TimeDate(platform::Machine& machine) : machine_(machine) {
  // Every member starts at zero, null or empty by its initialiser.
  SetLogCapacity(kLogEntries);  // a failed allocation leaves a log that ignores every append
  if (HasPerformanceCounter()) {
    FrequencyCPU = EstimateFrequency();
    // The calendar anchor is taken here, right after the estimate it converts counts with.
    TakeAnchor();
  } else {
    machine_.ShowMessage(kNoPerformanceCounterMessage);
  }
  EpochSeconds = kEpochSeconds;
  EpochJulianDay = kEpochJulianDay;
}

TimeDate::~TimeDate() {
  // The log goes first; the texts follow as members, in reverse order of declaration.
  LogValues.reset();
  LogKinds.reset();
}

std::int32_t TimeDate::SetLogCapacity(std::int32_t capacity) {
  LogCapacity = capacity;
  LogValues.reset();
  LogKinds.reset();
  if (capacity >= 0) {
    const auto entries = static_cast<std::size_t>(capacity);
    LogValues.reset(new (std::nothrow) double[entries]);
    if (LogValues) {
      LogKinds.reset(new (std::nothrow) std::uint8_t[entries]);
    }
  }
  if (!LogValues || !LogKinds) {
    LogValues.reset();
    LogKinds.reset();
    LogCapacity = 0;
    return -1;
  }
  return 1;
}

void TimeDate::AppendLog(std::uint8_t kind, long double value) {
  if (LogCount < LogCapacity && kind != 0) {
    // A value beyond the double range would be stored as an infinity: overflow is an error.
    const double stored = static_cast<double>(value);
    platform::Checked(stored);
    LogValues[static_cast<std::size_t>(LogCount)] = stored;
    LogKinds[static_cast<std::size_t>(LogCount)] = kind;
    ++LogCount;
  }
}
