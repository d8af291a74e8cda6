// The main action: a series of frequency tests, each result listed, then the mean and the
// population standard deviation of the series.

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <array>
#include <cstdint>
#include <string>

#include "app/Boxes.h"
#include "app/BusyCursor.h"
#include "app/TestTimeError.h"
#include "app/WindowNumbers.h"
#include "app/WindowTexts.h"
#include "app/kalvex.h"
#include "platform/FloatChecks.h"

namespace {

// The warm-up only finds the scale of the first test: half a second at the fixed first guess.
constexpr long double kWarmUpSeconds = 0.5L;

// Nothing can stop a series once begun, so a time for one test beyond this (about 11.6 days,
// the terminal command's limit too) is refused: "1e400" would otherwise freeze the program for
// good, with the list in it.
constexpr long double kLongestTestSeconds = 1.0e6L;

// The results live in a fixed array, so between two tests nothing is allocated; its size is
// also the largest number of tests a series runs.
constexpr std::int32_t kMaxTests = 1000;
using SeriesResults = std::array<long double, kMaxTests>;

}  // namespace

void TForm1::Button1Click(QObject* /*Sender*/) {
  const BusyCursor busy(*Button1);

  if (!TimeBase.HasPerformanceCounter()) {
    ShowMessage(kNoCounterMessage);
    return;
  }

  long double estimate = TimeBase.Calibrate(kWarmUpSeconds, kFirstGuessHz);

  // The inputs are read after the warm-up: a text that does not convert, or a time too long,
  // ends the series there, with nothing listed and the output fields as they were.
  const std::string secondsText = FromControl(Edit2->text());
  const long double seconds = platform::StrToFloat(secondsText);
  if (seconds > kLongestTestSeconds) {
    throw UnusableTestTime(secondsText,
                           "a test lasts at most " +
                               platform::IntToStr(static_cast<std::int64_t>(kLongestTestSeconds)) +
                               " seconds");
  }
  std::int32_t n = platform::StrToInt(FromControl(Edit3->text()));
  if (n < 1) {
    n = 1;
  }
  if (n > kMaxTests) {
    n = kMaxTests;
    ShowMessage(" max number = " + platform::IntToStr(kMaxTests) + ", is set to " +
                platform::IntToStr(kMaxTests));
  }

  // Each test is scaled by the result before it, so after the warm-up every test waits close
  // to the entered time. Between two tests nothing runs but the bookkeeping of the result.
  SeriesResults results{};
  long double sum = 0;
  for (std::int32_t i = 0; i < n; ++i) {
    const long double r = TimeBase.Calibrate(seconds, estimate);
    estimate = r;
    results[static_cast<std::size_t>(i)] = r;
    sum = platform::Checked(sum + r);
    ListBox1->addItem(ToControl(FormatNumber(r)));
  }

  const long double count = static_cast<long double>(n);
  const long double mean = platform::Divide(sum, count);
  // Population variance: the series is all there is, so the divisor is n.
  long double variance = 0;
  for (std::int32_t i = 0; i < n; ++i) {
    const long double difference = platform::Checked(mean - results[static_cast<std::size_t>(i)]);
    variance = platform::Checked(variance + platform::Checked(difference * difference));
  }
  variance = platform::Divide(variance, count);
  const long double deviation = platform::SquareRoot(variance);

  ShowNumber(*Edit1, FormatNumber(mean));
  ShowNumber(*Edit4, FormatNumber(deviation));
}
