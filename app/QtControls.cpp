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

namespace {

QLineEdit& AsEdit(QWidget& widget) {
  return *qobject_cast<QLineEdit*>(&widget);
}

QListWidget& AsList(QWidget& widget) {
  return *qobject_cast<QListWidget*>(&widget);
}

}  // namespace

QtControls::QtControls(QWidget& window, const Widgets& widgets, QTimer& timer1, QTimer& timer2)
    : window_(window), widgets_(widgets), timer1_(timer1), timer2_(timer2) {}

QWidget& QtControls::Widget(Control control) const {
  return *widgets_[static_cast<std::size_t>(control)];
}

QTimer& QtControls::TimerOf(Timer timer) const {
  return timer == Timer::Timer1 ? timer1_ : timer2_;
}

std::string QtControls::Text(Control edit) const {
  return FromControl(AsEdit(Widget(edit)).text());
}

void QtControls::SetText(Control edit, const std::string& text) {
  QLineEdit& field = AsEdit(Widget(edit));
  field.setText(ToControl(text));
  field.setCursorPosition(0);
}

int QtControls::EntryCount(Control list) const {
  return AsList(Widget(list)).count();
}

std::string QtControls::Entry(Control list, int index) const {
  return FromControl(AsList(Widget(list)).item(index)->text());
}

bool QtControls::EntrySelected(Control list, int index) const {
  return AsList(Widget(list)).item(index)->isSelected();
}

void QtControls::AddEntry(Control list, const std::string& text) {
  AsList(Widget(list)).addItem(ToControl(text));
}

void QtControls::DeleteEntry(Control list, int index) {
  QListWidget& entries = AsList(Widget(list));
  delete entries.takeItem(index);
  // When the deleted entry was the current one, the list makes a neighbour current and, in
  // single selection, selects it too.
  entries.clearSelection();
}

void QtControls::ClearEntries(Control list) {
  AsList(Widget(list)).clear();
}

void QtControls::SaveEntries(Control list, const std::string& fileName) {
  std::vector<std::string> lines;
  const int count = EntryCount(list);
  lines.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    lines.push_back(Entry(list, i));
  }
  WriteListFile(fileName, lines);
}

bool QtControls::Visible(Control control) const {
  return !Widget(control).isHidden();
}

void QtControls::SetVisible(Control control, bool visible) {
  Widget(control).setVisible(visible);
}

void QtControls::SetCursor(Control control, Cursor cursor) {
  if (cursor == Cursor::Busy) {
    ShowBusyCursor(Widget(control));
  } else {
    ShowDefaultCursor(Widget(control));
  }
}

bool QtControls::TimerEnabled(Timer timer) const {
  return TimerOf(timer).isActive();
}

void QtControls::SetTimerEnabled(Timer timer, bool enabled) {
  QTimer& qtimer = TimerOf(timer);
  if (!enabled) {
    qtimer.stop();
  } else if (!qtimer.isActive()) {
    qtimer.start();  // on a running timer this would begin its period anew
  }
}

int QtControls::TimerInterval(Timer timer) const {
  return TimerOf(timer).interval();
}

void QtControls::SetTimerInterval(Timer timer, int milliseconds) {
  TimerOf(timer).setInterval(milliseconds);
}

void QtControls::CloseWindow() {
  window_.close();
}
