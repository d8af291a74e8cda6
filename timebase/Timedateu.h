#pragma once
// The time base: the processor-frequency estimate, the time-stamp counter reads, the calibration
// against the performance counter, the calendar anchor that ties counter time to Julian days,
// and a small event log.

#include <cstdint>
#include <limits>
#include <memory>
#include <string>

#include "platform/Machine.h"

static_assert(std::numeric_limits<long double>::digits == 64,
              "extended reals must be the 80-bit x87 format with a 64-bit mantissa");

// Every chain of calibrations starts from this guess, in Hz. It only sets the length of the
// first wait; the measured rate does not depend on it.
inline constexpr long double kFirstGuessHz = 233000000.0L;

// The date group of a moment: filled together from the local date.
struct CivilDate {
  std::uint8_t Day = 0;        // day of the month, from 1
  std::uint8_t Month = 0;      // 1 = January ... 12 = December
  std::uint32_t Year = 0;      // the full year (2001)
  std::uint8_t DayOfWeek = 0;  // 0 = Sunday ... 6 = Saturday
};

// The time group of a moment.
struct ClockTime {
  std::uint8_t Hour = 0;     // 0 to 23
  std::uint8_t Minute = 0;   // 0 to 59
  std::uint8_t Second = 0;   // 0 to 59
  std::uint8_t HSecond = 0;  // hundredths of a second, 0 to 99
};

// One moment seen three ways: counter time, civil date and time of day, Julian day.
struct TimePoint {
  long double CounterSeconds = 0;  // time-stamp counter time of the moment, in seconds
  std::uint8_t Day = 0;
  std::uint8_t Month = 0;
  std::uint32_t Year = 0;
  std::uint8_t DayOfWeek = 0;
  std::uint8_t Hour = 0;
  std::uint8_t Minute = 0;
  std::uint8_t Second = 0;
  std::uint8_t HSecond = 0;
  long double JulianDay = 0;
  long double MinutesAheadUT = 0;  // minutes by which this record's civil time is ahead of UT
};

class TimeDate {
 public:
  // Allocates the event log and, when the machine has a performance counter, estimates the
  // processor frequency (a busy wait of about 0.1 s) and takes the calendar anchor. Without one
  // it shows " Run the program only on computer with a Pentium processor " and waits for the
  // user. The machine must outlive the object.
  explicit TimeDate(platform::Machine& machine = platform::SystemMachine::Instance());
  ~TimeDate();
  TimeDate(const TimeDate&) = delete;
  TimeDate& operator=(const TimeDate&) = delete;

  // --- Event log ---------------------------------------------------------------------------
  // Replaces both log arrays by new ones of `capacity` entries (contents not cleared). Returns 1,
  // or -1 when the arrays cannot be obtained (a negative or too large capacity, no memory):
  // both arrays are then null and LogCapacity is 0. LogCount is never changed. Never throws.
  std::int32_t SetLogCapacity(std::int32_t capacity);
  // Appends (kind, value rounded to the nearest double) while there is room; kind 0 is no entry
  // and is ignored, as is an append to a full log.
  void AppendLog(std::uint8_t kind, long double value);

  // --- Counters and calibration ------------------------------------------------------------
  // Whether the machine has a high-resolution performance counter. Writes nothing.
  bool HasPerformanceCounter();
  // Reads the time-stamp counter once and returns count / frequency, in seconds of the counter
  // at that frequency. Stores nothing. frequency 0 raises DivisionByZero.
  long double CycleSeconds(long double frequency);
  // As CycleSeconds, and keeps the reading in CycleCount, CycleCountLow and CycleCountHigh.
  long double SampleCycleSeconds(long double frequency);
  // Measures the counter's rate in Hz against the performance counter over a busy wait of
  // waitSeconds * estimate counter cycles. The estimate only sets the wait; it cancels out of
  // the result. Stores the performance counter's frequency in PerformanceFrequency.
  long double Calibrate(long double waitSeconds, long double estimate);
  // A short calibration from the fixed first guess of 233 MHz, then one of about 0.1 s.
  long double EstimateFrequency();

  // --- Julian days ---------------------------------------------------------------------------
  // Fraction of a day of the record's time group.
  long double DayFraction(const TimePoint& r) const;
  // Julian day of the record's civil date and time, less MinutesAheadUT.
  long double CivilToJulianDay(TimePoint r) const;
  // Fills the record's date, time group, JulianDay (= jd) and MinutesAheadUT from a Julian day.
  void JulianDayToCivil(long double jd, TimePoint& r) const;
  // Fills the record's time group from a fraction of a day, truncating at every step.
  void SplitDayFraction(long double fraction, TimePoint& r) const;

  // --- Calendar anchor and texts -------------------------------------------------------------
  void TakeAnchor();
  void RecordInitWait();
  long double SecondsToJulianDay(long double counterSeconds) const;
  long double SecondsToCivilTexts(TimePoint reference, long double counterSeconds,
                                  std::string& dateText, std::string& timeText) const;
  void FormatCivil(TimePoint r, std::string& dateText, std::string& timeText) const;
  std::string DateText(long double counterSeconds) const;
  std::string TimeText(long double counterSeconds) const;
  // The anchor members gathered into one record.
  TimePoint Anchor() const;

  // --- State, in its fixed order -------------------------------------------------------------
  long double EpochSeconds = 0;    // 208657771200: Julian day 0 to 1900-01-01 0h, in seconds
  long double EpochJulianDay = 0;  // 2415020.5: the Julian day of 1900-01-01 0h
  std::unique_ptr<double[]> LogValues;
  std::unique_ptr<std::uint8_t[]> LogKinds;  // null exactly when LogValues is null
  std::int32_t LogCount = 0;
  long double CycleCount = 0;      // last reading of SampleCycleSeconds, high * 2^32 + low
  long double CycleCountLow = 0;   // its low 32 bits
  long double CycleCountHigh = 0;  // its high 32 bits
  // The calendar anchor, one TimePoint spread over five members.
  long double AnchorSeconds = 0;
  CivilDate AnchorDate;
  ClockTime AnchorTime;
  long double AnchorJulianDay = 0;
  long double MinutesAheadUT = 0;
  long double FrequencyCPU = 0;  // Hz, from EstimateFrequency; 0 without a performance counter
  long double InitWaitSeconds = 0;
  // Kept for the record layout; nothing reads them. The first holds the estimate's wait.
  long double EstimateWaitSeconds = 0;
  long double Reserved2 = 0;
  long double Reserved3 = 0;
  long double Reserved4 = 0;
  long double Reserved5 = 0;
  long double Reserved6 = 0;
  long double PerformanceFrequency = 0;  // ticks per second read by the latest Calibrate
  long double ReservedReal = 0;
  std::int32_t ReservedInteger = 0;
  std::int32_t LogCapacity = 0;
  std::string InitWaitTimeText;
  long double InitWaitJulianDay = 0;
  std::string InitWaitDateText;
  std::string ImageBeginTimeText;
  long double ImageBeginJulianDay = 0;
  std::string ImageBeginDateText;
  std::string ImageEndTimeText;
  long double ImageEndJulianDay = 0;
  std::string ImageEndDateText;

 private:
  long double ReadCount(long double* low, long double* high);

  platform::Machine& machine_;
};
