// The timed background runs: Start and End driven by the window's two timers. Increasing time
// ends a longer interval from one start point at every tick of Timer1; Constant time ends the
// interval begun at the last tick of Timer2 and begins the next.

#include <climits>
#include <cmath>
#include <limits>
#include <string>

#include "form/Form.h"
#include "form/TestCount.h"
#include "form/TestTimeError.h"
#include "platform/Errors.h"
#include "platform/NumberText.h"

namespace {

constexpr long double kMillisecondsPerSecond = 1000.0L;
// A timer's period is an int of milliseconds.
constexpr int kLongestPeriodMs = INT_MAX;
// A period of 0 ms would tick whenever the window is idle, which is no period at all.
constexpr int kDefaultPeriodMs = 1000;

platform::ConversionError NegativePeriod(const std::string& text) {
  return UnusableTestTime(text, "the time must not be negative");
}

platform::ConversionError TooLongPeriod(const std::string& text) {
  return UnusableTestTime(
      text, "a timer period is at most " + platform::IntToStr(kLongestPeriodMs) + " ms");
}

}  // namespace

// Edit2's seconds as a timer period: times 1000, truncated toward zero, 0 becoming 1000 ms.
// A text that is no number, a negative period or one beyond the timer's range raises
// ConversionError: wrapped round into the timer's range it would give a period nobody asked for.
int Form::PeriodMilliseconds() const {
  const std::string text = controls_.Text(Control::Edit2);
  const long double seconds = platform::StrToFloat(text);
  // Keeps the product finite; such a time lies far beyond the timer's range anyway.
  if (std::fabs(seconds) > std::numeric_limits<long double>::max() / kMillisecondsPerSecond) {
    throw seconds < 0 ? NegativePeriod(text) : TooLongPeriod(text);
  }
  const long double milliseconds = std::trunc(seconds * kMillisecondsPerSecond);
  // A time a hair below zero, less than a millisecond, truncates to 0 ms like zero itself.
  if (milliseconds < 0) {
    throw NegativePeriod(text);
  }
  if (milliseconds > kLongestPeriodMs) {
    throw TooLongPeriod(text);
  }
  const int period = static_cast<int>(milliseconds);
  return period == 0 ? kDefaultPeriodMs : period;
}

namespace {

// Enabling an enabled timer would begin its period anew in some toolkits; a running one is left
// alone.
void Enable(FormControls& controls, Timer timer) {
  if (!controls.TimerEnabled(timer)) {
    controls.SetTimerEnabled(timer, true);
  }
}

// Likewise an unchanged interval keeps a running timer's rhythm.
void SetInterval(FormControls& controls, Timer timer, int milliseconds) {
  if (controls.TimerInterval(timer) != milliseconds) {
    controls.SetTimerInterval(timer, milliseconds);
  }
}

}  // namespace

void Form::Button11Click() {
  // The period is read first, so a bad time changes nothing.
  SetInterval(controls_, Timer::Timer1, PeriodMilliseconds());
  if (!TakeStartPoint(nullptr)) {
    return;  // no start point, so no run
  }
  Enable(controls_, Timer::Timer1);
  TestCount = 0;
}

void Form::Button12Click() {
  controls_.SetTimerEnabled(Timer::Timer1, false);
  controls_.SetTimerEnabled(Timer::Timer2, false);
}

void Form::Button13Click() {
  // An increasing-time run ends here without its report, even when the time below is bad.
  controls_.SetTimerEnabled(Timer::Timer1, false);
  SetInterval(controls_, Timer::Timer2, PeriodMilliseconds());
  TestCount = 0;
  // The first tick has nothing to end: it only takes the first start point.
  Started = 0;
  Enable(controls_, Timer::Timer2);
}

void Form::Timer2Timer() {
  if (Started != 0) {
    Button8Click();
  }
  TestCount = NextTestCount(TestCount);
  const std::int32_t n = platform::StrToInt(controls_.Text(Control::Edit3));
  if (n < TestCount) {
    controls_.SetTimerEnabled(Timer::Timer2, false);
  } else {
    constexpr Timer kRunTimer = Timer::Timer2;
    TakeStartPoint(&kRunTimer);
  }
}
