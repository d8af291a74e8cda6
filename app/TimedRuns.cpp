// The timed background runs: Start and End driven by the window's two timers. Increasing time
// ends a longer interval from one start point at every tick of Timer1; Constant time ends the
// interval begun at the last tick of Timer2 and begins the next.

#include <QLineEdit>
#include <QTimer>
#include <climits>
#include <cmath>
#include <limits>
#include <string>

#include "app/TestCount.h"
#include "app/TestTimeError.h"
#include "app/WindowNumbers.h"
#include "app/kalvex.h"
#include "platform/Errors.h"
#include "platform/NumberText.h"

namespace {

constexpr long double kMillisecondsPerSecond = 1000.0L;
// A timer takes its period as an int of milliseconds.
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

// Edit2's seconds as a timer period: times 1000, truncated toward zero, 0 becoming 1000 ms.
// A text that is no number, a negative period or one beyond the timer's range raises
// ConversionError: wrapped round into the timer's range it would give a period nobody asked for.
int PeriodMilliseconds(const QLineEdit& edit) {
  const std::string text = FromControl(edit.text());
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

// Enabling an enabled timer changes nothing; QTimer::start would begin its period anew.
void Enable(QTimer& timer) {
  if (!timer.isActive()) {
    timer.start();
  }
}

// Likewise an unchanged interval keeps a running timer's rhythm; setInterval would restart it.
void SetInterval(QTimer& timer, int milliseconds) {
  if (timer.interval() != milliseconds) {
    timer.setInterval(milliseconds);
  }
}

}  // namespace

void TForm1::Button11Click(QObject* /*Sender*/) {
  // The period is read first, so a bad time changes nothing.
  SetInterval(*Timer1, PeriodMilliseconds(*Edit2));
  if (!TakeStartPoint(nullptr)) {
    return;  // no start point, so no run
  }
  Enable(*Timer1);
  TestCount = 0;
}

void TForm1::Button12Click(QObject* /*Sender*/) {
  Timer1->stop();
  Timer2->stop();
}

void TForm1::Button13Click(QObject* /*Sender*/) {
  // An increasing-time run ends here without its report, even when the time below is bad.
  Timer1->stop();
  SetInterval(*Timer2, PeriodMilliseconds(*Edit2));
  TestCount = 0;
  // The first tick has nothing to end: it only takes the first start point.
  Started = 0;
  Enable(*Timer2);
}

void TForm1::Timer2Timer(QObject* Sender) {
  if (Started != 0) {
    Button8Click(Sender);
  }
  TestCount = NextTestCount(TestCount);
  const std::int32_t n = platform::StrToInt(FromControl(Edit3->text()));
  if (n < TestCount) {
    Timer2->stop();
  } else {
    TakeStartPoint(Timer2);
  }
}
