#pragma once
// The form's controls as plain data, for tests without a toolkit: every edit, list, visibility,
// cursor and timer is a field a test sets and reads; what a front end would do on its own (a
// timer's tick, a click) the test does by calling the handler.
//
//   testing_support::ScriptedControls controls;   // the window as the table draws it
//   testing_support::ScriptedBoxes boxes;         // the question answered Yes by default
//   Form form(controls, machine);
//   controls.Texts[Control::Edit3] = "3";
//   form.Button1Click();
//   ... controls.Entries, controls.Texts[Control::Edit1] ...

#include <map>
#include <string>
#include <vector>

#include "form/Controls.h"
#include "form/ToolkitControls.h"

namespace testing_support {

struct SavedList {
  std::string FileName;
  std::vector<std::string> Entries;
};

struct ScriptedTimer {
  bool Enabled = false;
  int IntervalMs = 0;
  // Each time its period began anew: enabled, or given a new interval while enabled.
  int Restarts = 0;
};

// The toolkit of the scripted controls (form/ToolkitControls.h): its state is the fields below.
class ScriptedWindow {
 public:
  // Texts, visibility and timers as the control table gives them at start.
  ScriptedWindow();

  std::map<Control, std::string> Texts;
  std::vector<std::string> Entries;  // ListBox1's
  int Selected = -1;                 // the selected entry of ListBox1, -1 for none
  std::map<Control, bool> Shown;
  std::map<Control, Cursor> Cursors;
  // Every cursor change, in order, as control and cursor.
  std::vector<std::pair<Control, Cursor>> CursorChanges;
  std::map<Timer, ScriptedTimer> Timers;
  std::vector<SavedList> Saved;
  bool Closed = false;

 protected:
  std::string Text(Control edit) const { return Texts.at(edit); }
  void SetText(Control edit, const std::string& text) { Texts.at(edit) = text; }

  int EntryCount(Control list) const {
    ExpectList(list);
    return static_cast<int>(Entries.size());
  }

  std::string Entry(Control list, int index) const {
    ExpectList(list);
    return Entries.at(static_cast<std::size_t>(index));
  }

  bool EntrySelected(Control list, int index) const {
    ExpectList(list);
    return index == Selected;
  }

  void AddEntry(Control list, const std::string& text) {
    ExpectList(list);
    Entries.push_back(text);
  }

  void DeleteEntry(Control list, int index) {
    ExpectList(list);
    Entries.erase(Entries.begin() + index);
    Selected = -1;
  }

  void ClearEntries(Control list) {
    ExpectList(list);
    Entries.clear();
    Selected = -1;
  }

  void WriteList(const std::string& fileName, const std::vector<std::string>& lines) {
    Saved.push_back({fileName, lines});
  }

  bool Visible(Control control) const { return Shown.at(control); }
  void SetVisible(Control control, bool visible) { Shown.at(control) = visible; }

  void SetCursor(Control control, Cursor cursor) {
    Cursors.at(control) = cursor;
    CursorChanges.emplace_back(control, cursor);
  }

  bool TimerEnabled(Timer timer) const { return Timers.at(timer).Enabled; }

  void SetTimerEnabled(Timer timer, bool enabled) {
    ScriptedTimer& scripted = Timers.at(timer);
    if (enabled) {
      ++scripted.Restarts;
    }
    scripted.Enabled = enabled;
  }

  int TimerInterval(Timer timer) const { return Timers.at(timer).IntervalMs; }

  void SetTimerInterval(Timer timer, int milliseconds) {
    ScriptedTimer& scripted = Timers.at(timer);
    scripted.IntervalMs = milliseconds;
    if (scripted.Enabled) {
      ++scripted.Restarts;
    }
  }

  void CloseWindow() { Closed = true; }

 private:
  // Throws std::logic_error unless `list` is ListBox1, the form's one list.
  static void ExpectList(Control list);
};

using ScriptedControls = ToolkitControls<ScriptedWindow>;

}  // namespace testing_support
