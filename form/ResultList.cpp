// The operations on the result list as a whole: save it, summarise it, thin it, clear it.

#include <string>

#include "form/Boxes.h"
#include "form/Form.h"
#include "form/NumberFormat.h"
#include "platform/NumberText.h"
#include "timebase/SeriesStatistics.h"

namespace {

long double EntryValue(const FormControls& controls, int index) {
  return platform::StrToFloat(controls.Entry(Control::ListBox1, index));
}

}  // namespace

void Form::Button5Click() {
  if (!SaveDialog1.Execute()) {
    return;
  }
  controls_.SaveEntries(Control::ListBox1, SaveDialog1.FileName);
}

void Form::Button6Click() {
  const int n = controls_.EntryCount(Control::ListBox1);
  if (n == 0) {
    return;
  }
  // Every entry is converted before any box opens, so a bad entry shows nothing but the error.
  timebase::SeriesSum sum;
  for (int i = 0; i < n; ++i) {
    sum.Add(EntryValue(controls_, i));
  }
  const auto count = static_cast<std::size_t>(n);
  const long double mean = timebase::SeriesMean(sum.Value(), count);
  // The entries are taken as the whole population: the divisor is n. Each is converted again.
  const long double deviation = timebase::PopulationDeviation(
      mean, count, [this](std::size_t i) { return EntryValue(controls_, static_cast<int>(i)); });

  // The boxes only show the values for copying; what the user leaves in them is of no use.
  const std::string meanText = FormatNumber(mean);
  const std::string deviationText = FormatNumber(deviation);
  InputBox("  Frequency of the CPU", " mean ", meanText);
  controls_.SetText(Control::Edit1, meanText);
  InputBox("  Standard devation ", "  ", deviationText);
  controls_.SetText(Control::Edit4, deviationText);
}

void Form::Button10Click() {
  const int n = controls_.EntryCount(Control::ListBox1);
  for (int i = 0; i < n; ++i) {
    if (controls_.EntrySelected(Control::ListBox1, i)) {
      // No entry stays selected: a second press must not delete an entry nobody chose.
      controls_.DeleteEntry(Control::ListBox1, i);
      return;
    }
  }
}

void Form::Button9Click() {
  controls_.ClearEntries(Control::ListBox1);
}
