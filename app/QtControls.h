#pragma once
// The form's controls seam on Qt widgets: edits are QLineEdit, the list a QListWidget, the
// timers QTimer, and closing the window closes the widget that holds them.

#include <array>
#include <memory>

#include "form/Controls.h"

class QTimer;
class QWidget;

// Every widget of the window by the index of its Control.
using ControlWidgets = std::array<QWidget*, kControlCount>;

// The seam over `widgets` and the two timers; they and `window` must outlive it, and `widgets`
// is read at each call, so it may still be filled in after this returns.
std::unique_ptr<FormControls> MakeQtControls(QWidget& window, const ControlWidgets& widgets,
                                             QTimer& timer1, QTimer& timer2);
