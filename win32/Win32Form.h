#pragma once
// The window program in Win32: the window built from the control table, the controls seam over
// it, and the form, whose handlers the window's clicks and ticks run (form/Form.h's tables).

#include <memory>

#include "form/Form.h"
#include "platform/Machine.h"
#include "win32/MainWindow.h"
#include "win32/Win32Controls.h"

class Win32Form {
 public:
  // Builds the window hidden, then asks the form's start-up question through the installed
  // boxes; the window is not yet shown.
  explicit Win32Form(platform::Machine& machine);

  // Shows the window with the focus on the first control of the keyboard's order.
  void Show();

  MainWindow Window;
  std::unique_ptr<FormControls> Controls;
  Form Logic;
};

// The program: the form shown in its window until the window is closed. Returns the exit status.
int RunProgram(platform::Machine& machine);

// Runs the message loop until the window is closed, keys of the window going to its controls as
// in a dialog (Tab, Shift+Tab, Enter on a button). Returns the status of the closing.
int RunMessageLoop(const MainWindow& window);
