#pragma once
// The controls seam (form/Controls.h) over the Win32 window's child windows and timers.

#include <memory>

#include "form/Controls.h"
#include "win32/MainWindow.h"

// The seam over `window`'s controls and timers; `window` must outlive it.
std::unique_ptr<FormControls> MakeWin32Controls(MainWindow& window);
