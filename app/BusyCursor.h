#pragma once
// The busy and the default cursor over one Qt control, shown at once.

class QWidget;

// Sets the busy cursor on `control` and pushes it to the window system at once: the work
// that follows keeps the event loop from running, and the loop is what would send it.
void ShowBusyCursor(QWidget& control);
// Back to the default cursor (the control's own setting removed, not an arrow set), at once.
void ShowDefaultCursor(QWidget& control);
