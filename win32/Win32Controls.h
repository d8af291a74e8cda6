#pragma once
// The controls seam (form/Controls.h) over the Win32 window's child windows and timers.

#include <array>

#include "form/Controls.h"
#include "win32/MainWindow.h"

class Win32Controls : public FormControls {
 public:
  explicit Win32Controls(MainWindow& window) : window_(window) {}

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

 private:
  struct TimerState {
    bool Enabled = false;
    int IntervalMs;
  };
  TimerState& StateOf(Timer timer) { return timers_[timer == Timer::Timer1 ? 0 : 1]; }
  const TimerState& StateOf(Timer timer) const { return timers_[timer == Timer::Timer1 ? 0 : 1]; }
  void StartTimer(Timer timer);

  MainWindow& window_;
  std::array<TimerState, 2> timers_{
      {{false, kWindowRow.TimerIntervalMs}, {false, kWindowRow.TimerIntervalMs}}};
};
