#pragma once
// The form's controls seam on Qt widgets: edits are QLineEdit, the list a QListWidget, the
// timers QTimer, and closing the window closes the widget that holds them.

#include <array>

#include "form/Controls.h"

class QTimer;
class QWidget;

class QtControls : public FormControls {
 public:
  using Widgets = std::array<QWidget*, kControlCount>;

  // Every widget by the index of its Control; all of them and the timers must outlive this.
  QtControls(QWidget& window, const Widgets& widgets, QTimer& timer1, QTimer& timer2);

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
  QWidget& Widget(Control control) const;
  QTimer& TimerOf(Timer timer) const;

  QWidget& window_;
  const Widgets& widgets_;
  QTimer& timer1_;
  QTimer& timer2_;
};
