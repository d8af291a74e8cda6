// Start and End: a frequency measured over an interval of any length, between a start point and
// an end point. A point is a performance-counter read bracketed by two cycle-counter reads.

#include "form/Boxes.h"
#include "form/Form.h"
#include "form/FormTexts.h"
#include "form/NumberFormat.h"
#include "form/TestCount.h"
#include "platform/FloatChecks.h"
#include "platform/NumberText.h"

namespace {

// Start's calibration wait, in seconds at the first guess.
constexpr long double kCalibrationSeconds = 0.5L;

constexpr const char* kNotStartedMessage = " Press Start first ";

}  // namespace

bool Form::TakeStartPoint(const Timer* runTimer) {
  // Without the counter its frequency is zero, and the calibration would end in a division by
  // zero; refusing up front leaves the last start point usable.
  if (!TimeBase.HasPerformanceCounter()) {
    if (runTimer != nullptr) {
      // Stopped first, so the run ends with this one refusal. While the box is open this timer
      // does not tick anyway: a timer's next tick waits until the handler of its last one has
      // returned, here only once the box is closed. Other timers tick on under the box.
      controls_.SetTimerEnabled(*runTimer, false);
    }
    ShowMessage(kNoCounterMessage);
    return false;
  }
  Started = 1;
  // The calibration comes first, so its wait lies outside the measured interval.
  Interval.CalibratedFrequency = TimeBase.Calibrate(kCalibrationSeconds, kFirstGuessHz);
  std::int64_t ticksPerSecond = 0;
  machine_.QueryPerformanceFrequency(ticksPerSecond);
  Interval.CounterFrequency = static_cast<long double>(ticksPerSecond);
  // Nothing but the counter read between the two cycle reads: their mean is the cycle time at
  // the moment of that read.
  const long double a = TimeBase.SampleCycleSeconds(Interval.CalibratedFrequency);
  machine_.QueryPerformanceCounter(Interval.StartCount);
  const long double b = TimeBase.SampleCycleSeconds(Interval.CalibratedFrequency);
  Interval.StartCycleSeconds = platform::Checked((a + b) * 0.5L);
  return true;
}

void Form::Button7Click() {
  TakeStartPoint(nullptr);
}

void Form::Button8Click() {
  if (Started == 0) {
    ShowMessage(kNotStartedMessage);
    return;
  }
  // An increasing-time run ends at the first tick beyond the number of tests; this End still
  // measures, and, the timer now off, shows the report.
  if (controls_.TimerEnabled(Timer::Timer1)) {
    TestCount = NextTestCount(TestCount);
    const std::int32_t n = platform::StrToInt(controls_.Text(Control::Edit3));
    if (n < TestCount) {
      controls_.SetTimerEnabled(Timer::Timer1, false);
    }
  }

  const long double a = TimeBase.SampleCycleSeconds(Interval.CalibratedFrequency);
  machine_.QueryPerformanceCounter(Interval.EndCount);
  const long double b = TimeBase.SampleCycleSeconds(Interval.CalibratedFrequency);
  Interval.EndCycleSeconds = platform::Checked((a + b) * 0.5L);

  Interval.StartCounterSeconds =
      platform::Divide(static_cast<long double>(Interval.StartCount), Interval.CounterFrequency);
  Interval.ElapsedCycleSeconds =
      platform::Checked(Interval.EndCycleSeconds - Interval.StartCycleSeconds);
  Interval.EndCounterSeconds =
      platform::Divide(static_cast<long double>(Interval.EndCount), Interval.CounterFrequency);
  // Every cycle time was divided by CalibratedFrequency; the product gives cycles back, so the
  // result is cycles per performance-counter second. The quotient comes first.
  Interval.MeasuredFrequency = platform::Checked(
      platform::Divide(Interval.CalibratedFrequency,
                       Interval.EndCounterSeconds - Interval.StartCounterSeconds) *
      Interval.ElapsedCycleSeconds);
  LastResult = Interval.MeasuredFrequency;

  controls_.SetText(Control::Edit1, FormatNumber(Interval.MeasuredFrequency));
  Interval.ResultText = FormatNumber(Interval.MeasuredFrequency);
  controls_.AddEntry(Control::ListBox1, Interval.ResultText);

  // A timed run reports nothing; its results are in the list.
  if (controls_.TimerEnabled(Timer::Timer1) || controls_.TimerEnabled(Timer::Timer2)) {
    return;
  }
  ShowMessage(" Test lasted " +
              FormatNumber(Interval.EndCounterSeconds - Interval.StartCounterSeconds) + " sec \n" +
              " Frequency of the CPU  " + FormatNumber(Interval.MeasuredFrequency));
}
