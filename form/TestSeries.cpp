// The main action: a series of frequency tests, each result listed, then the mean and the
// population standard deviation of the series.

#include <array>
#include <cstdint>
#include <string>

#include "form/Boxes.h"
#include "form/BusyCursor.h"
#include "form/Form.h"
#include "form/FormTexts.h"
#include "form/NumberFormat.h"
#include "form/TestTimeError.h"
#include "platform/NumberText.h"
#include "timebase/ClassicSeries.h"
#include "timebase/SeriesStatistics.h"

namespace {

// Nothing can stop a series once begun, so a time for one test beyond this (about 11.6 days,
// the terminal command's limit too) is refused: "1e400" would otherwise freeze the program for
// good, with the list in it.
constexpr long double kLongestTestSeconds = 1.0e6L;

// The results live in a fixed array, so between two tests nothing is allocated; its size is
// also the largest number of tests a series runs.
constexpr std::int32_t kMaxTests = 1000;
using SeriesResults = std::array<long double, kMaxTests>;

}  // namespace

void Form::Button1Click() {
  const BusyCursor busy(controls_, Control::Button1);

  if (!TimeBase.HasPerformanceCounter()) {
    ShowMessage(kNoCounterMessage);
    return;
  }

  // The warm-up only finds the scale of the first test.
  const long double estimate = timebase::ClassicWarmUp(TimeBase);

  // The inputs are read after the warm-up: a text that does not convert, or a time too long,
  // ends the series there, with nothing listed and the output fields as they were.
  const std::string secondsText = controls_.Text(Control::Edit2);
  const long double seconds = platform::StrToFloat(secondsText);
  if (seconds > kLongestTestSeconds) {
    throw UnusableTestTime(secondsText,
                           "a test lasts at most " +
                               platform::IntToStr(static_cast<std::int64_t>(kLongestTestSeconds)) +
                               " seconds");
  }
  std::int32_t n = platform::StrToInt(controls_.Text(Control::Edit3));
  if (n < 1) {
    n = 1;
  }
  if (n > kMaxTests) {
    n = kMaxTests;
    ShowMessage(" max number = " + platform::IntToStr(kMaxTests) + ", is set to " +
                platform::IntToStr(kMaxTests));
  }

  // Each test is scaled by the result before it, so after the warm-up every test waits close
  // to the entered time. Between two tests nothing runs but the bookkeeping of the result, which
  // lists it at once.
  SeriesResults results{};
  timebase::SeriesSum sum;
  timebase::ClassicSeriesEvents events;
  events.TestFinished = [this, &results, &sum](int i, long double r) {
    results[static_cast<std::size_t>(i)] = r;
    sum.Add(r);
    controls_.AddEntry(Control::ListBox1, FormatNumber(r));
  };
  timebase::RunClassicTests(TimeBase, estimate, seconds, n, events);

  const auto count = static_cast<std::size_t>(n);
  const long double mean = timebase::SeriesMean(sum.Value(), count);
  // Population deviation: the series is all there is, so the divisor is n.
  const long double deviation =
      timebase::PopulationDeviation(mean, count, [&results](std::size_t i) { return results[i]; });

  controls_.SetText(Control::Edit1, FormatNumber(mean));
  controls_.SetText(Control::Edit4, FormatNumber(deviation));
}
