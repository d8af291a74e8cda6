#include "app/QtControls.h"

#include <QLineEdit>
#include <QListWidget>
#include <QTimer>
#include <QWidget>
#include <string>
#include <vector>

#include "app/BusyCursor.h"
#include "app/ListFile.h"
#include "app/WindowNumbers.h"
#include "form/ToolkitControls.h"

namespace {

class QtToolkit {
 public:
  QtToolkit(QWidget& window, const ControlWidgets& widgets, QTimer& timer1, QTimer& timer2)
      : window_(window), widgets_(widgets), timer1_(timer1), timer2_(timer2) {}

 protected:
  std::string Text(Control edit) const { return FromControl(Edit(edit).text()); }

  void SetText(Control edit, const std::string& text) {
    QLineEdit& field = Edit(edit);
    field.setText(ToControl(text));
    field.setCursorPosition(0);
  }

  int EntryCount(Control list) const { return List(list).count(); }

  std::string Entry(Control list, int index) const {
    return FromControl(List(list).item(index)->text());
  }

  bool EntrySelected(Control list, int index) const { return List(list).item(index)->isSelected(); }

  void AddEntry(Control list, const std::string& text) { List(list).addItem(ToControl(text)); }

  void DeleteEntry(Control list, int index) {
    QListWidget& entries = List(list);
    delete entries.takeItem(index);
    // When the deleted entry was the current one, the list makes a neighbour current and, in
    // single selection, selects it too.
    entries.clearSelection();
  }

  void ClearEntries(Control list) { List(list).clear(); }

  static void WriteList(const std::string& fileName, const std::vector<std::string>& lines) {
    WriteListFile(fileName, lines);
  }

  bool Visible(Control control) const { return !Widget(control).isHidden(); }

  void SetVisible(Control control, bool visible) { Widget(control).setVisible(visible); }

  void SetCursor(Control control, Cursor cursor) {
    if (cursor == Cursor::Busy) {
      ShowBusyCursor(Widget(control));
    } else {
      ShowDefaultCursor(Widget(control));
    }
  }

  bool TimerEnabled(Timer timer) const { return TimerOf(timer).isActive(); }

  void SetTimerEnabled(Timer timer, bool enabled) {
    QTimer& qtimer = TimerOf(timer);
    if (!enabled) {
      qtimer.stop();
    } else if (!qtimer.isActive()) {
      qtimer.start();  // on a running timer this would begin its period anew
    }
  }

  int TimerInterval(Timer timer) const { return TimerOf(timer).interval(); }

  void SetTimerInterval(Timer timer, int milliseconds) { TimerOf(timer).setInterval(milliseconds); }

  void CloseWindow() { window_.close(); }

 private:
  QWidget& Widget(Control control) const { return *widgets_[static_cast<std::size_t>(control)]; }
  QLineEdit& Edit(Control edit) const { return *qobject_cast<QLineEdit*>(&Widget(edit)); }
  QListWidget& List(Control list) const { return *qobject_cast<QListWidget*>(&Widget(list)); }
  QTimer& TimerOf(Timer timer) const { return timer == Timer::Timer1 ? timer1_ : timer2_; }

  QWidget& window_;
  const ControlWidgets& widgets_;
  QTimer& timer1_;
  QTimer& timer2_;
};

}  // namespace

std::unique_ptr<FormControls> MakeQtControls(QWidget& window, const ControlWidgets& widgets,
                                             QTimer& timer1, QTimer& timer2) {
  return std::make_unique<ToolkitControls<QtToolkit>>(window, widgets, timer1, timer2);
}
