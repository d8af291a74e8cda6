// Start and End: a frequency measured over an interval of any length, between a start point and
// an end point. A point is a performance-counter read bracketed by two cycle-counter reads.

#include <QLineEdit>
#include <QListWidget>
#include <QTimer>

#include "app/Boxes.h"
#include "app/TestCount.h"
#include "app/WindowNumbers.h"
#include "app/WindowTexts.h"
#include "app/kalvex.h"
#include "platform/FloatChecks.h"

long double CalibratedFrequency = 0;
long double CounterFrequency = 0;
std::int64_t StartCount = 0;
long double StartCycleSeconds = 0;
std::int64_t EndCount = 0;
long double EndCycleSeconds = 0;
long double StartCounterSeconds = 0;
long double EndCounterSeconds = 0;
long double ElapsedCycleSeconds = 0;
long double MeasuredFrequency = 0;
std::string ResultText;

namespace {

// Start's calibration wait, in seconds at the first guess.
constexpr long double kCalibrationSeconds = 0.5L;

constexpr const char* kNotStartedMessage = " Press Start first ";

}  // namespace

void ResetIntervalMeasurement() {
  CalibratedFrequency = 0;
  CounterFrequency = 0;
  StartCount = 0;
  StartCycleSeconds = 0;
  EndCount = 0;
  EndCycleSeconds = 0;
  StartCounterSeconds = 0;
  EndCounterSeconds = 0;
  ElapsedCycleSeconds = 0;
  MeasuredFrequency = 0;
  ResultText.clear();
}

bool TForm1::TakeStartPoint(QTimer* runTimer) {
  // Without the counter its frequency is zero, and the calibration would end in a division by
  // zero; refusing up front leaves the last start point usable.
  if (!TimeBase.HasPerformanceCounter()) {
    if (runTimer != nullptr) {
      // Stopped first, so the run ends with this one refusal. While the box is open this timer
      // does not tick anyway: Qt holds back a timer's next tick until the handler of its last
      // one has returned, here only once the box is closed. Other timers tick on under the box.
      runTimer->stop();
    }
    ShowMessage(kNoCounterMessage);
    return false;
  }
  Started = 1;
  // The calibration comes first, so its wait lies outside the measured interval.
  CalibratedFrequency = TimeBase.Calibrate(kCalibrationSeconds, kFirstGuessHz);
  std::int64_t ticksPerSecond = 0;
  machine_.QueryPerformanceFrequency(ticksPerSecond);
  CounterFrequency = static_cast<long double>(ticksPerSecond);
  // Nothing but the counter read between the two cycle reads: their mean is the cycle time at
  // the moment of that read.
  const long double a = TimeBase.SampleCycleSeconds(CalibratedFrequency);
  machine_.QueryPerformanceCounter(StartCount);
  const long double b = TimeBase.SampleCycleSeconds(CalibratedFrequency);
  StartCycleSeconds = platform::Checked((a + b) * 0.5L);
  return true;
}

void TForm1::Button7Click(QObject* /*Sender*/) {
  TakeStartPoint(nullptr);
}

void TForm1::Button8Click(QObject* /*Sender*/) {
  if (Started == 0) {
    ShowMessage(kNotStartedMessage);
    return;
  }
  // An increasing-time run ends at the first tick beyond the number of tests; this End still
  // measures, and, the timer now off, shows the report.
  if (Timer1->isActive()) {
    TestCount = NextTestCount(TestCount);
    const std::int32_t n = platform::StrToInt(FromControl(Edit3->text()));
    if (n < TestCount) {
      Timer1->stop();
    }
  }

  const long double a = TimeBase.SampleCycleSeconds(CalibratedFrequency);
  machine_.QueryPerformanceCounter(EndCount);
  const long double b = TimeBase.SampleCycleSeconds(CalibratedFrequency);
  EndCycleSeconds = platform::Checked((a + b) * 0.5L);

  StartCounterSeconds = platform::Divide(static_cast<long double>(StartCount), CounterFrequency);
  ElapsedCycleSeconds = platform::Checked(EndCycleSeconds - StartCycleSeconds);
  EndCounterSeconds = platform::Divide(static_cast<long double>(EndCount), CounterFrequency);
  // Every cycle time was divided by CalibratedFrequency; the product gives cycles back, so the
  // result is cycles per performance-counter second. The quotient comes first.
  MeasuredFrequency = platform::Checked(
      platform::Divide(CalibratedFrequency, EndCounterSeconds - StartCounterSeconds) *
      ElapsedCycleSeconds);
  LastResult = MeasuredFrequency;

  ShowNumber(*Edit1, FormatNumber(MeasuredFrequency));
  ResultText = FormatNumber(MeasuredFrequency);
  ListBox1->addItem(ToControl(ResultText));

  // A timed run reports nothing; its results are in the list.
  if (Timer1->isActive() || Timer2->isActive()) {
    return;
  }
  ShowMessage(" Test lasted " + FormatNumber(EndCounterSeconds - StartCounterSeconds) + " sec \n" +
              " Frequency of the CPU  " + FormatNumber(MeasuredFrequency));
}
