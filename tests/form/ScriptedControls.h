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

class ScriptedControls : public FormControls {
 public:
  // Texts, visibility and timers as the control table gives them at start.
  ScriptedControls();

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

  std::string Text(Control edit) const override;
  void SetText(Control edit, const std::string& text) override;
  int EntryCount(Control list) const override;
  std::string Entry(Control list, int index) const override;
  bool EntrySelected(Control list, int index) const override;
  void AddEntry(Control list, const std::string& text) override;
  void DeleteEntry(Control list, int index) override;
  void ClearEntries(Control list) override;
  void SaveEntries(Control list, const std::string& fileName) override;
  bool Visible(Control control) const override;
  void SetVisible(Control control, bool visible) override;
  void SetCursor(Control control, Cursor cursor) override;
  bool TimerEnabled(Timer timer) const override;
  void SetTimerEnabled(Timer timer, bool enabled) override;
  int TimerInterval(Timer timer) const override;
  void SetTimerInterval(Timer timer, int milliseconds) override;
  void CloseWindow() override;
};

}  // namespace testing_support
