#include "win32/Win32Form.h"

#include <windows.h>
// after windows.h, which declares what it uses
#include <commctrl.h>

#include "form/ControlTable.h"
#include "form/DesktopBoxes.h"
#include "win32/ErrorReport.h"

Win32Form::Win32Form(platform::Machine& machine)
    : Controls(MakeWin32Controls(Window)), Logic(*Controls, machine) {
  Window.OnClick = [this](Control control) {
    for (const ClickRow& row : kClickHandlers) {
      if (row.Button == control) {
        (Logic.*row.Handler)();
      }
    }
  };
  Window.OnTick = [this](Timer timer) {
    for (const TickRow& row : kTickHandlers) {
      if (row.Source == timer) {
        (Logic.*row.Handler)();
      }
    }
  };
}

void Win32Form::Show() {
  ShowWindow(Window.Handle(), SW_SHOWNORMAL);
  UpdateWindow(Window.Handle());
  SetForegroundWindow(Window.Handle());
  for (const ControlRow& row : kControlTable) {
    if (row.TabOrder == 0 && !row.Parent) {
      SetFocus(Window.ControlHandle(row.Id));
    }
  }
}

int RunMessageLoop(const MainWindow& window) {
  MSG message;
  while (true) {
    const BOOL got = GetMessageW(&message, nullptr, 0, 0);
    if (got == 0 || got == -1) {
      break;
    }
    if (!window.Destroyed() && IsDialogMessageW(window.Handle(), &message)) {
      continue;
    }
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return message.message == WM_QUIT ? static_cast<int>(message.wParam) : 0;
}

int RunProgram(platform::Machine& machine) {
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES | ICC_WIN95_CLASSES};
  InitCommonControlsEx(&controls);
  static DesktopBoxes boxes;
  InstallBoxes(&boxes);
  try {
    Win32Form form(machine);
    form.Show();
    return RunMessageLoop(form.Window);
  } catch (...) {
    ShowCurrentException();
  }
  return 0;
}
