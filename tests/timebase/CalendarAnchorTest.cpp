/*
 * Checks how a time base ties its cycle counter to the local clock, and how later counter times
 * become Julian days and date and time texts. The fixture queues exact counter readings and a
 * fixed clock, calls TakeAnchor and compares the fields it fills. Two more tests let the
 * constructor do the anchoring, with and without a performance counter, and the last one uses the
 * real machine. Scripted values must be in place before the anchor is taken, because that is when
 * they are read.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "platform/LocalTime.h"
#include "tests/support/ScriptedMachine.h"
#include "timebase/Timedateu.h"

namespace {

using testing_support::ScriptedMachine;

// Notes the order of counter and clock reads: "C" for a counter read, "L" for the clock.
class RecordingMachine : public ScriptedMachine {
 public:
  // AnchorAt clears this first, so a fixture test sees the reads of its latest anchor alone.
  std::string Reads;
  platform::CycleReading ReadTimeStampCounter() override {
    Reads += "C";
    return ScriptedMachine::ReadTimeStampCounter();
  }
  platform::LocalDateTime ReadLocalTime() override {
    Reads += "L";
    return ScriptedMachine::ReadLocalTime();
  }
};

// Builds a clock reading from plain numbers. The casts narrow, so month to second must fit in 8
// bits and milliseconds in 16. The weekday is stored as given, not worked out from the date, so a
// test that compares it has to pass it.
platform::LocalDateTime Clock(std::uint32_t year, unsigned month, unsigned day, unsigned hour,
                              unsigned minute, unsigned second, unsigned milliseconds,
                              unsigned dayOfWeek = 0) {
  platform::LocalDateTime clock;
  clock.Year = year;
  clock.Month = static_cast<std::uint8_t>(month);
  clock.Day = static_cast<std::uint8_t>(day);
  clock.DayOfWeek = static_cast<std::uint8_t>(dayOfWeek);
  clock.Hour = static_cast<std::uint8_t>(hour);
  clock.Minute = static_cast<std::uint8_t>(minute);
  clock.Second = static_cast<std::uint8_t>(second);
  clock.Milliseconds = static_cast<std::uint16_t>(milliseconds);
  return clock;
}

// A Julian day rounded to ten decimals (about 9 microseconds), as the known values are given.
std::string TenDecimals(long double julianDay) {
  char text[64];
  std::snprintf(text, sizeof text, "%.10Lf", julianDay);
  return text;
}

// A time base built without a performance counter has taken no anchor; it is then given a
// frequency by hand, so that the anchor's two counter reads can be placed exactly.
struct CalendarAnchorTest : ::testing::Test {
  // Cycles per second, not kilohertz: 5000000000000 cycles at this rate make the 2500 s noted
  // below.
  static constexpr long double kHz = 2000000000;
  static constexpr std::uint64_t kAnchorCount = 5000000000000;  // 2500 s
  // 40 microseconds are about 4.63e-10 of a day, just enough to show in the tenth decimal: an
  // anchor ending in 0046 gives an init-wait moment ending in 0051.
  static constexpr std::uint64_t kCyclesIn40Microseconds = 80000;

  CalendarAnchorTest() {
    // The flag must be false before the time base is built, since the constructor would otherwise
    // calibrate and anchor by itself and use up readings.
    machine.HasCounter = false;
    time = std::make_unique<TimeDate>(machine);
    machine.HasCounter = true;
    // After divides by the same rate; if the two differed, the exact comparisons of seconds would
    // fail.
    time->FrequencyCPU = kHz;
  }

  // Anchors at `clock`, with the init-wait moment `cycles` after the anchor's counter read.
  void AnchorAt(const platform::LocalDateTime& clock, std::uint64_t cycles) {
    machine.LocalTime = clock;
    // Served in order: the first count becomes AnchorSeconds, the second InitWaitSeconds.
    // Assigning the queue also drops readings left over from an earlier anchor.
    machine.CycleReads = {kAnchorCount, kAnchorCount + cycles};
    machine.Reads.clear();
    time->TakeAnchor();
  }

  // The counter time `cycles` after the anchor's counter read.
  static long double After(std::uint64_t cycles) {
    // Adding as integers and dividing once gives the very value a single count read by the time
    // base would give, so tests can compare with EXPECT_EQ instead of a tolerance.
    return static_cast<long double>(kAnchorCount + cycles) / kHz;
  }

  // Declared before the time base so that it is destroyed after it; the time base goes on reading
  // from this object.
  RecordingMachine machine;
  std::unique_ptr<TimeDate> time;
};

TEST_F(CalendarAnchorTest, AnchorAndInitWaitRecordsOfAMomentWithHundredths) {
  time->MinutesAheadUT = 60;  // the anchor takes the clock as universal time
  // Two old entries make a restart visible: a log that was merely appended to would count three,
  // not one.
  time->AppendLog(7, 1);
  time->AppendLog(7, 2);
  AnchorAt(Clock(2001, 11, 24, 14, 5, 9, 379, 6), kCyclesIn40Microseconds);

  EXPECT_EQ(machine.Reads, "CLC");  // counter, one clock reading, then the init-wait read
  EXPECT_EQ(time->MinutesAheadUT, 0.0L);
  EXPECT_EQ(time->AnchorSeconds, After(0));
  EXPECT_EQ(time->AnchorDate.Day, 24);
  EXPECT_EQ(time->AnchorDate.Month, 11);
  EXPECT_EQ(time->AnchorDate.Year, 2001u);
  EXPECT_EQ(time->AnchorDate.DayOfWeek, 6);
  EXPECT_EQ(time->AnchorTime.Hour, 14);
  EXPECT_EQ(time->AnchorTime.Minute, 5);
  EXPECT_EQ(time->AnchorTime.Second, 9);
  EXPECT_EQ(time->AnchorTime.HSecond, 37);  // 379 ms, truncated
  // The Julian day comes from the truncated hundredths: 14:05:09.37 is 50709.37 s, or 0.5869140046
  // of a day after the midnight at 2452237.5. With the full 379 ms the decimals would end in 1088.
  EXPECT_EQ(TenDecimals(time->AnchorJulianDay), "2452238.0869140046");
  EXPECT_EQ(time->SecondsToJulianDay(time->AnchorSeconds), time->AnchorJulianDay);

  EXPECT_EQ(time->InitWaitSeconds, After(kCyclesIn40Microseconds));
  EXPECT_EQ(TenDecimals(time->InitWaitJulianDay), "2452238.0869140051");
  // The image's begin starts out as the init-wait moment, while its end stays empty and zero.
  EXPECT_EQ(time->ImageBeginJulianDay, time->InitWaitJulianDay);
  EXPECT_EQ(time->InitWaitDateText, "11/24/01");
  EXPECT_EQ(time->InitWaitTimeText, "14:05:09");
  EXPECT_EQ(time->ImageBeginDateText, "11/24/01");
  EXPECT_EQ(time->ImageBeginTimeText, "14:05:09");
  EXPECT_TRUE(time->ImageEndDateText.empty() && time->ImageEndTimeText.empty());
  EXPECT_EQ(time->ImageEndJulianDay, 0.0L);

  ASSERT_EQ(time->LogCount, 1);  // restarted, not appended to
  EXPECT_EQ(time->LogKinds[0], 3);
  EXPECT_EQ(time->LogValues[0], 0.0);
}

// Each row anchors afresh and asks for the texts of a later counter time. In the new-year row
// 40000000 cycles are 0.02 s, so 23:59:59.99 becomes 00:00:00.01 and day, month and year all roll
// over. Eight o'clock is a third of a day, which has no exact binary value; the anchor's own time
// therefore falls just below the hour and truncates to 07:59:59, and 40 microseconds more outweigh
// that error.
TEST_F(CalendarAnchorTest, TextsOfLaterCounterTimes) {
  struct Row {
    const char* what;
    platform::LocalDateTime clock;
    std::uint64_t cycles;  // after the anchor's counter read
    const char* date;
    const char* time;
  };
  const Row rows[] = {
      {"month first", Clock(2001, 3, 7, 8, 4, 5, 0), kCyclesIn40Microseconds, "03/07/01",
       "08:04:05"},
      {"0.02 s into a new year", Clock(2001, 12, 31, 23, 59, 59, 990), 40000000, "01/01/02",
       "00:00:00"},
      {"the anchor's own time can show a second less", Clock(2001, 6, 15, 8, 0, 0, 0), 0,
       "06/15/01", "07:59:59"},
      {"40 microseconds later it does not", Clock(2001, 6, 15, 8, 0, 0, 0), kCyclesIn40Microseconds,
       "06/15/01", "08:00:00"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    AnchorAt(row.clock, kCyclesIn40Microseconds);
    EXPECT_EQ(time->DateText(After(row.cycles)), row.date);
    EXPECT_EQ(time->TimeText(After(row.cycles)), row.time);
    std::string date;
    std::string clockText;
    // The combined call takes the anchor as an argument and must agree with the three separate
    // conversions: same Julian day, same date, same time.
    const long double julianDay =
        time->SecondsToCivilTexts(time->Anchor(), After(row.cycles), date, clockText);
    EXPECT_EQ(julianDay, time->SecondsToJulianDay(After(row.cycles)));
    EXPECT_EQ(date, row.date);
    EXPECT_EQ(clockText, row.time);
  }
  // The init-wait texts of the month-first row.
  AnchorAt(rows[0].clock, kCyclesIn40Microseconds);
  EXPECT_EQ(time->InitWaitDateText, "03/07/01");
  EXPECT_EQ(time->InitWaitTimeText, "08:04:05");
}

// The year loses its first two digits, whatever its length: 2001 gives 01, 12345 gives 345, and
// 987 leaves 7, shown as 07. Fields are not checked for range, so month 200 and minute 123 are
// printed as they stand.
TEST_F(CalendarAnchorTest, FormatCivilWritesMonthDayYearAndHoursMinutesSeconds) {
  struct Row {
    std::uint32_t year;
    unsigned month;
    unsigned day;
    unsigned hour;
    unsigned minute;
    unsigned second;
    const char* date;
    const char* time;
  };
  const Row rows[] = {
      {2001, 3, 7, 8, 4, 5, "03/07/01", "08:04:05"},
      {2000, 12, 31, 23, 59, 59, "12/31/00", "23:59:59"},
      {1999, 1, 1, 0, 0, 0, "01/01/99", "00:00:00"},
      {12345, 10, 10, 10, 10, 10, "10/10/345", "10:10:10"},
      {987, 1, 2, 3, 4, 5, "01/02/07", "03:04:05"},
      {99, 1, 1, 0, 0, 0, "01/01/0", "00:00:00"},  // two digits or fewer leave a lone 0
      {10, 1, 1, 0, 0, 0, "01/01/0", "00:00:00"},
      {5, 1, 1, 0, 0, 0, "01/01/0", "00:00:00"},
      {0, 1, 1, 0, 0, 0, "01/01/0", "00:00:00"},
      {4294967295u, 200, 255, 100, 123, 99, "200/255/94967295", "100:123:99"},
  };
  for (const Row& row : rows) {
    TimePoint r;
    r.Year = row.year;
    r.Month = static_cast<std::uint8_t>(row.month);
    r.Day = static_cast<std::uint8_t>(row.day);
    r.Hour = static_cast<std::uint8_t>(row.hour);
    r.Minute = static_cast<std::uint8_t>(row.minute);
    r.Second = static_cast<std::uint8_t>(row.second);
    r.HSecond = 99;  // never shown
    // Old contents would show in the result if the method appended to the strings instead of
    // replacing them.
    std::string date = "stale";
    std::string clockText = "stale";
    time->FormatCivil(r, date, clockText);
    EXPECT_EQ(date, row.date) << row.year;
    EXPECT_EQ(clockText, row.time) << row.year;
  }
}

// The constructor itself anchors here, on the steady clock instead of queued counts. The exact
// counter times depend on how many reads calibration makes, so the test compares them with each
// other and only the clock-based values with constants.
TEST(CalendarAnchorConstruction, WithPerformanceCounterAnchorsTheLocalClock) {
  ScriptedMachine machine;
  machine.LocalTime = Clock(2001, 11, 24, 14, 5, 9, 379, 6);
  TimeDate time(machine);

  EXPECT_EQ(machine.LocalTimeReadCount, 1);
  EXPECT_EQ(time.AnchorDate.Year, 2001u);
  EXPECT_EQ(time.AnchorTime.HSecond, 37);
  EXPECT_EQ(TenDecimals(time.AnchorJulianDay), "2452238.0869140046");
  // Each counter read advances the simulated time, so the later init-wait read must give a larger
  // value.
  EXPECT_GT(time.InitWaitSeconds, time.AnchorSeconds);
  EXPECT_EQ(time.InitWaitJulianDay, time.SecondsToJulianDay(time.InitWaitSeconds));
  EXPECT_EQ(time.ImageBeginJulianDay, time.InitWaitJulianDay);
  EXPECT_EQ(time.InitWaitDateText, "11/24/01");
  EXPECT_EQ(time.InitWaitTimeText, "14:05:09");
  EXPECT_EQ(time.ImageBeginDateText, "11/24/01");
  EXPECT_EQ(time.ImageBeginTimeText, "14:05:09");
  EXPECT_TRUE(time.ImageEndDateText.empty() && time.ImageEndTimeText.empty());
  EXPECT_EQ(time.ImageEndJulianDay, 0.0L);
  ASSERT_EQ(time.LogCount, 1);
  EXPECT_EQ(time.LogKinds[0], 3);
  EXPECT_EQ(time.LogValues[0], 0.0);
}

TEST(CalendarAnchorConstruction, WithoutPerformanceCounterTakesNoAnchor) {
  ScriptedMachine machine;
  machine.HasCounter = false;
  // A real date is on offer, so a constructor that read the clock anyway would leave it in the
  // fields expected to be zero.
  machine.LocalTime = Clock(2001, 11, 24, 14, 5, 9, 379, 6);
  TimeDate time(machine);

  EXPECT_EQ(machine.LocalTimeReadCount, 0);
  EXPECT_EQ(time.AnchorSeconds, 0.0L);
  EXPECT_EQ(time.AnchorDate.Year, 0u);
  EXPECT_EQ(time.AnchorTime.Hour, 0);
  EXPECT_EQ(time.AnchorJulianDay, 0.0L);
  EXPECT_EQ(time.InitWaitSeconds, 0.0L);
  EXPECT_EQ(time.InitWaitJulianDay, 0.0L);
  EXPECT_EQ(time.ImageBeginJulianDay, 0.0L);
  EXPECT_EQ(time.LogCount, 0);
}

// On the real machine the anchor's date is the local date, read just before or just after, in
// case midnight passes during construction.
TEST(CalendarAnchorOnThisMachine, AnchorDateIsTheLocalDate) {
  const platform::LocalDateTime before = platform::ReadLocalTime();
  const TimeDate time;
  const platform::LocalDateTime after = platform::ReadLocalTime();

  // Without a frequency there would be no anchor, and the date checks below would fail for a
  // misleading reason.
  ASSERT_GT(time.FrequencyCPU, 0.0L);
  // Compares a whole date with one reading, so that a day from before midnight cannot pass
  // together with a month or year from after it.
  auto sameDate = [&](const platform::LocalDateTime& clock) {
    return time.AnchorDate.Year == clock.Year && time.AnchorDate.Month == clock.Month &&
           time.AnchorDate.Day == clock.Day && time.AnchorDate.DayOfWeek == clock.DayOfWeek;
  };
  EXPECT_TRUE(sameDate(before) || sameDate(after));

  // Formats through the time base's own FormatCivil; the time fields do not matter, as the clock
  // text is dropped.
  auto dateText = [&](const platform::LocalDateTime& clock) {
    TimePoint r;
    r.Year = clock.Year;
    r.Month = clock.Month;
    r.Day = clock.Day;
    std::string date;
    std::string clockText;
    time.FormatCivil(r, date, clockText);
    return date;
  };
  // Tested against both readings again, independently of the anchor's date: midnight may fall
  // between the anchor and the init-wait read, and then the two dates rightly differ.
  EXPECT_TRUE(time.InitWaitDateText == dateText(before) || time.InitWaitDateText == dateText(after))
      << time.InitWaitDateText;
  EXPECT_EQ(time.LogCount, 1);
}

}  // namespace
