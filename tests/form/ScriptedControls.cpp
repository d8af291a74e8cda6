#include "tests/form/ScriptedControls.h"

#include <stdexcept>

#include "form/ControlTable.h"

namespace testing_support {

namespace {

void ExpectList(Control list) {
  if (list != Control::ListBox1) {
    throw std::logic_error("the form has one list, ListBox1");
  }
}

}  // namespace

ScriptedControls::ScriptedControls() {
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

std::string ScriptedControls::Text(Control edit) const {
  return Texts.at(edit);
}

void ScriptedControls::SetText(Control edit, const std::string& text) {
  Texts.at(edit) = text;
}

int ScriptedControls::EntryCount(Control list) const {
  ExpectList(list);
  return static_cast<int>(Entries.size());
}

std::string ScriptedControls::Entry(Control list, int index) const {
  ExpectList(list);
  return Entries.at(static_cast<std::size_t>(index));
}

bool ScriptedControls::EntrySelected(Control list, int index) const {
  ExpectList(list);
  return index == Selected;
}

void ScriptedControls::AddEntry(Control list, const std::string& text) {
  ExpectList(list);
  Entries.push_back(text);
}

void ScriptedControls::DeleteEntry(Control list, int index) {
  ExpectList(list);
  Entries.erase(Entries.begin() + index);
  Selected = -1;
}

void ScriptedControls::ClearEntries(Control list) {
  ExpectList(list);
  Entries.clear();
  Selected = -1;
}

void ScriptedControls::SaveEntries(Control list, const std::string& fileName) {
  ExpectList(list);
  Saved.push_back({fileName, Entries});
}

bool ScriptedControls::Visible(Control control) const {
  return Shown.at(control);
}

void ScriptedControls::SetVisible(Control control, bool visible) {
  Shown.at(control) = visible;
}

void ScriptedControls::SetCursor(Control control, Cursor cursor) {
  Cursors.at(control) = cursor;
  CursorChanges.emplace_back(control, cursor);
}

bool ScriptedControls::TimerEnabled(Timer timer) const {
  return Timers.at(timer).Enabled;
}

void ScriptedControls::SetTimerEnabled(Timer timer, bool enabled) {
  ScriptedTimer& scripted = Timers.at(timer);
  if (enabled) {
    ++scripted.Restarts;
  }
  scripted.Enabled = enabled;
}

int ScriptedControls::TimerInterval(Timer timer) const {
  return Timers.at(timer).IntervalMs;
}

void ScriptedControls::SetTimerInterval(Timer timer, int milliseconds) {
  ScriptedTimer& scripted = Timers.at(timer);
  scripted.IntervalMs = milliseconds;
  if (scripted.Enabled) {
    ++scripted.Restarts;
  }
}

void ScriptedControls::CloseWindow() {
  Closed = true;
}

}  // namespace testing_support
