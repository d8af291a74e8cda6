#include "win32/Win32Controls.h"

#include <windows.h>

#include <string>
#include <vector>

#include "win32/ListFile.h"
#include "win32/Wide.h"

namespace {

std::wstring WindowText(HWND control) {
  std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(control)) + 1, L'\0');
  text.resize(static_cast<std::size_t>(
      GetWindowTextW(control, text.data(), static_cast<int>(text.size()))));
  return text;
}

}  // namespace

std::string Win32Controls::Text(Control edit) const {
  return FromWide(WindowText(window_.ControlHandle(edit)));
}

void Win32Controls::SetText(Control edit, const std::string& text) {
  HWND field = window_.ControlHandle(edit);
  SetWindowTextW(field, ToWide(text).c_str());
  SendMessageW(field, EM_SETSEL, 0, 0);
  SendMessageW(field, EM_SCROLLCARET, 0, 0);
  window_.PaintNow();
}

int Win32Controls::EntryCount(Control list) const {
  return static_cast<int>(SendMessageW(window_.ControlHandle(list), LB_GETCOUNT, 0, 0));
}

std::string Win32Controls::Entry(Control list, int index) const {
  HWND box = window_.ControlHandle(list);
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

bool Win32Controls::EntrySelected(Control list, int index) const {
  return SendMessageW(window_.ControlHandle(list), LB_GETSEL, static_cast<WPARAM>(index), 0) > 0;
}

void Win32Controls::AddEntry(Control list, const std::string& text) {
  const std::wstring entry = ToWide(text);
  SendMessageW(window_.ControlHandle(list), LB_ADDSTRING, 0,
               reinterpret_cast<LPARAM>(entry.c_str()));
  // Each result shows as it comes, although the series goes on in this same handler.
  window_.PaintNow();
}

void Win32Controls::DeleteEntry(Control list, int index) {
  HWND box = window_.ControlHandle(list);
  SendMessageW(box, LB_DELETESTRING, static_cast<WPARAM>(index), 0);
  SendMessageW(box, LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
}

void Win32Controls::ClearEntries(Control list) {
  SendMessageW(window_.ControlHandle(list), LB_RESETCONTENT, 0, 0);
}

void Win32Controls::SaveEntries(Control list, const std::string& fileName) {
  std::vector<std::string> lines;
  const int count = EntryCount(list);
  lines.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    lines.push_back(Entry(list, i));
  }
  WriteListFile(fileName, lines);
}

bool Win32Controls::Visible(Control control) const {
  // The control's own state, whatever its parent's: a hidden group box hides what it holds
  // without changing it.
  return (GetWindowLongPtrW(window_.ControlHandle(control), GWL_STYLE) & WS_VISIBLE) != 0;
}

void Win32Controls::SetVisible(Control control, bool visible) {
  ShowWindow(window_.ControlHandle(control), visible ? SW_SHOWNA : SW_HIDE);
}

void Win32Controls::SetCursor(Control control, Cursor cursor) {
  window_.SetBusy(control, cursor == Cursor::Busy);
}

bool Win32Controls::TimerEnabled(Timer timer) const {
  return StateOf(timer).Enabled;
}

void Win32Controls::StartTimer(Timer timer) {
  SetTimer(window_.Handle(), MainWindow::TimerId(timer),
           static_cast<UINT>(StateOf(timer).IntervalMs), nullptr);
}

void Win32Controls::SetTimerEnabled(Timer timer, bool enabled) {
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

int Win32Controls::TimerInterval(Timer timer) const {
  return StateOf(timer).IntervalMs;
}

void Win32Controls::SetTimerInterval(Timer timer, int milliseconds) {
  TimerState& state = StateOf(timer);
  state.IntervalMs = milliseconds;
  if (state.Enabled) {
    StartTimer(timer);  // the same identifier: the period begins anew
  }
}

void Win32Controls::CloseWindow() {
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
