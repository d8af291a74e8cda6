#include "win32/Win32Controls.h"

#include <windows.h>

#include <array>
#include <string>
#include <vector>

#include "form/ToolkitControls.h"
#include "win32/ListFile.h"
#include "win32/Wide.h"

namespace {

std::wstring WindowText(HWND control) {
  std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(control)) + 1, L'\0');
  text.resize(static_cast<std::size_t>(
      GetWindowTextW(control, text.data(), static_cast<int>(text.size()))));
  return text;
}

class Win32Toolkit {
 public:
  explicit Win32Toolkit(MainWindow& window) : window_(window) {}

 protected:
  std::string Text(Control edit) const { return FromWide(WindowText(Handle(edit))); }

  void SetText(Control edit, const std::string& text) {
    HWND field = Handle(edit);
    SetWindowTextW(field, ToWide(text).c_str());
    SendMessageW(field, EM_SETSEL, 0, 0);
    SendMessageW(field, EM_SCROLLCARET, 0, 0);
    window_.PaintNow();
  }

  int EntryCount(Control list) const {
    return static_cast<int>(SendMessageW(Handle(list), LB_GETCOUNT, 0, 0));
  }

  std::string Entry(Control list, int index) const {
    HWND box = Handle(list);
    const auto length = SendMessageW(box, LB_GETTEXTLEN, static_cast<WPARAM>(index), 0);
    if (length == LB_ERR) {
      return {};
    }
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    const auto copied = SendMessageW(box, LB_GETTEXT, static_cast<WPARAM>(index),
                                     reinterpret_cast<LPARAM>(text.data()));
    text.resize(copied == LB_ERR ? 0 : static_cast<std::size_t>(copied));
    return FromWide(text);
  }

  bool EntrySelected(Control list, int index) const {
    return SendMessageW(Handle(list), LB_GETSEL, static_cast<WPARAM>(index), 0) > 0;
  }

  void AddEntry(Control list, const std::string& text) {
    const std::wstring entry = ToWide(text);
    SendMessageW(Handle(list), LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry.c_str()));
    // Each result shows as it comes, although the series goes on in this same handler.
    window_.PaintNow();
  }

  void DeleteEntry(Control list, int index) {
    HWND box = Handle(list);
    SendMessageW(box, LB_DELETESTRING, static_cast<WPARAM>(index), 0);
    SendMessageW(box, LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
  }

  void ClearEntries(Control list) { SendMessageW(Handle(list), LB_RESETCONTENT, 0, 0); }

  static void WriteList(const std::string& fileName, const std::vector<std::string>& lines) {
    WriteListFile(fileName, lines);
  }

  bool Visible(Control control) const {
    // The control's own state, whatever its parent's: a hidden group box hides what it holds
    // without changing it.
    return (GetWindowLongPtrW(Handle(control), GWL_STYLE) & WS_VISIBLE) != 0;
  }

  void SetVisible(Control control, bool visible) {
    ShowWindow(Handle(control), visible ? SW_SHOWNA : SW_HIDE);
  }

  void SetCursor(Control control, Cursor cursor) {
    window_.SetBusy(control, cursor == Cursor::Busy);
  }

  bool TimerEnabled(Timer timer) const { return StateOf(timer).Enabled; }

  void SetTimerEnabled(Timer timer, bool enabled) {
    TimerState& state = StateOf(timer);
    if (enabled == state.Enabled) {
      return;  // a running timer's period goes on
    }
    state.Enabled = enabled;
    if (enabled) {
      StartTimer(timer);
    } else {
      KillTimer(window_.Handle(), MainWindow::TimerId(timer));
    }
  }

  int TimerInterval(Timer timer) const { return StateOf(timer).IntervalMs; }

  void SetTimerInterval(Timer timer, int milliseconds) {
    TimerState& state = StateOf(timer);
    state.IntervalMs = milliseconds;
    if (state.Enabled) {
      StartTimer(timer);  // the same identifier: the period begins anew
    }
  }

  void CloseWindow() {
    HWND window = window_.Handle();
    if (window == nullptr) {
      return;
    }
    if (IsWindowVisible(window)) {
      DestroyWindow(window);
    } else {
      ShowWindow(window, SW_HIDE);
    }
  }

 private:
  struct TimerState {
    bool Enabled = false;
    int IntervalMs;
  };

  HWND Handle(Control control) const { return window_.ControlHandle(control); }
  TimerState& StateOf(Timer timer) { return timers_[timer == Timer::Timer1 ? 0 : 1]; }
  const TimerState& StateOf(Timer timer) const { return timers_[timer == Timer::Timer1 ? 0 : 1]; }

  void StartTimer(Timer timer) {
    SetTimer(window_.Handle(), MainWindow::TimerId(timer),
             static_cast<UINT>(StateOf(timer).IntervalMs), nullptr);
  }

  MainWindow& window_;
  std::array<TimerState, 2> timers_{
      {{false, kWindowRow.TimerIntervalMs}, {false, kWindowRow.TimerIntervalMs}}};
};

}  // namespace

std::unique_ptr<FormControls> MakeWin32Controls(MainWindow& window) {
  return std::make_unique<ToolkitControls<Win32Toolkit>>(window);
}
