#pragma once
// The Win32 window as the program builds it, shown, on a scripted machine and scripted boxes,
// the start-up question answered Yes, with "." as the decimal separator.

#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "tests/form/ScriptedSession.h"
#include "win32/Win32Form.h"

namespace testing_support {

struct Win32Fixture : ScriptedSession {
  Win32Fixture() {
    program.Show();
    boxes.Shown.clear();  // the start-up question
  }

  HWND Handle(Control control) const { return program.Window.ControlHandle(control); }
  // A click as the user makes it: the button sends its notification to the window.
  void Click(Control button) const { SendMessageW(Handle(button), BM_CLICK, 0, 0); }
  std::wstring TextOf(Control control) const {
    wchar_t text[256] = {};
    GetWindowTextW(Handle(control), text, 256);
    return text;
  }
  void Type(Control edit, const wchar_t* text) const { SetWindowTextW(Handle(edit), text); }
  std::vector<std::wstring> ListEntries() const {
    std::vector<std::wstring> entries;
    HWND list = Handle(Control::ListBox1);
    const auto count = SendMessageW(list, LB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
      wchar_t text[256] = {};
      SendMessageW(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
      entries.emplace_back(text);
    }
    return entries;
  }
  void AddEntries(std::initializer_list<const wchar_t*> entries) const {
    for (const wchar_t* entry : entries) {
      SendMessageW(Handle(Control::ListBox1), LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry));
    }
  }

  Win32Form program{machine};
};

}  // namespace testing_support
