// The operations on the result list as a whole: save it, summarise it, thin it, clear it.

#include <QLineEdit>
#include <QListWidget>
#include <string>
#include <vector>

#include "app/Boxes.h"
#include "app/ListFile.h"
#include "app/SaveFileDialog.h"
#include "app/WindowNumbers.h"
#include "app/kalvex.h"
#include "timebase/SeriesStatistics.h"

namespace {

std::string EntryText(const QListWidget& list, int index) {
  return FromControl(list.item(index)->text());
}

long double EntryValue(const QListWidget& list, int index) {
  return platform::StrToFloat(EntryText(list, index));
}

}  // namespace

void TForm1::Button5Click(QObject* /*Sender*/) {
  if (!SaveDialog1->Execute()) {
    return;
  }
  std::vector<std::string> lines;
  lines.reserve(static_cast<std::size_t>(ListBox1->count()));
  for (int i = 0; i < ListBox1->count(); ++i) {
    lines.push_back(EntryText(*ListBox1, i));
  }
  WriteListFile(SaveDialog1->FileName, lines);
}

void TForm1::Button6Click(QObject* /*Sender*/) {
  const int n = ListBox1->count();
  if (n == 0) {
    return;
  }
  // Every entry is converted before any box opens, so a bad entry shows nothing but the error.
  timebase::SeriesSum sum;
  for (int i = 0; i < n; ++i) {
    sum.Add(EntryValue(*ListBox1, i));
  }
  const auto count = static_cast<std::size_t>(n);
  const long double mean = timebase::SeriesMean(sum.Value(), count);
  // The entries are taken as the whole population: the divisor is n. Each is converted again.
  const long double deviation = timebase::PopulationDeviation(
      mean, count, [this](std::size_t i) { return EntryValue(*ListBox1, static_cast<int>(i)); });

  // The boxes only show the values for copying; what the user leaves in them is of no use.
  const std::string meanText = FormatNumber(mean);
  const std::string deviationText = FormatNumber(deviation);
  InputBox("  Frequency of the CPU", " mean ", meanText);
  ShowNumber(*Edit1, meanText);
  InputBox("  Standard devation ", "  ", deviationText);
  ShowNumber(*Edit4, deviationText);
}

void TForm1::Button10Click(QObject* /*Sender*/) {
  const int n = ListBox1->count();
  for (int i = 0; i < n; ++i) {
    if (ListBox1->item(i)->isSelected()) {
      delete ListBox1->takeItem(i);
      // When the deleted entry was the current one, the list makes a neighbour current and, in
      // single selection, selects it too: a second press would then delete an entry nobody chose.
      ListBox1->clearSelection();
      return;
    }
  }
}

void TForm1::Button9Click(QObject* /*Sender*/) {
  ListBox1->clear();
}
