#include "tests/form/ScriptedControls.h"

#include <stdexcept>

#include "form/ControlTable.h"

namespace testing_support {

void ScriptedWindow::ExpectList(Control list) {
  if (list != Control::ListBox1) {
    throw std::logic_error("the form has one list, ListBox1");
  }
}

ScriptedWindow::ScriptedWindow() {
  for (const ControlRow& row : kControlTable) {
    if (row.Kind == ControlKind::Edit) {
      Texts[row.Id] = row.Caption;
    }
    Shown[row.Id] = row.Visible;
    Cursors[row.Id] = Cursor::Default;
  }
  for (Timer timer : {Timer::Timer1, Timer::Timer2}) {
    Timers[timer].IntervalMs = kWindowRow.TimerIntervalMs;
  }
}

}  // namespace testing_support
