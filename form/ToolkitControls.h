#pragma once
// The controls seam (Controls.h) for every toolkit, its calls written once: each goes to the
// toolkit's function of the same name, and saving the list is the same everywhere (every entry,
// first to last, to the toolkit's WriteList). A toolkit is a class with those functions, not
// virtual, each defined where it is declared; this class derives from it and takes its
// constructors, so whatever the toolkit holds stays in reach (a test's scripted fields). A call
// the toolkit lacks fails to compile here.
//
//   class QtToolkit {
//    protected:
//     std::string Text(Control edit) const { return FromControl(Edit(edit).text()); }
//     ...
//   };
//   ToolkitControls<QtToolkit> controls(window, widgets, timer1, timer2);

#include <string>
#include <vector>

#include "form/Controls.h"

template <class Toolkit>
class ToolkitControls final : public FormControls, public Toolkit {
 public:
  using Toolkit::Toolkit;

  std::string Text(Control edit) const override { return Toolkit::Text(edit); }
  void SetText(Control edit, const std::string& text) override { Toolkit::SetText(edit, text); }
  int EntryCount(Control list) const override { return Toolkit::EntryCount(list); }
  std::string Entry(Control list, int index) const override { return Toolkit::Entry(list, index); }
  bool EntrySelected(Control list, int index) const override {
    return Toolkit::EntrySelected(list, index);
  }
  void AddEntry(Control list, const std::string& text) override { Toolkit::AddEntry(list, text); }
  void DeleteEntry(Control list, int index) override { Toolkit::DeleteEntry(list, index); }
  void ClearEntries(Control list) override { Toolkit::ClearEntries(list); }
  void SaveEntries(Control list, const std::string& fileName) override {
    std::vector<std::string> lines;
    const int count = EntryCount(list);
    lines.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
      lines.push_back(Entry(list, i));
    }
    Toolkit::WriteList(fileName, lines);
  }
  bool Visible(Control control) const override { return Toolkit::Visible(control); }
  void SetVisible(Control control, bool visible) override { Toolkit::SetVisible(control, visible); }
  void SetCursor(Control control, Cursor cursor) override { Toolkit::SetCursor(control, cursor); }
  bool TimerEnabled(Timer timer) const override { return Toolkit::TimerEnabled(timer); }
  void SetTimerEnabled(Timer timer, bool enabled) override {
    Toolkit::SetTimerEnabled(timer, enabled);
  }
  int TimerInterval(Timer timer) const override { return Toolkit::TimerInterval(timer); }
  void SetTimerInterval(Timer timer, int milliseconds) override {
    Toolkit::SetTimerInterval(timer, milliseconds);
  }
  void CloseWindow() override { Toolkit::CloseWindow(); }
};
