#pragma once
// The busy cursor over one control for as long as a guard lives, and the default cursor again
// however the guarded work ends: normally, early, or by an exception.

class QWidget;

class BusyCursor {
 public:
  // Sets the busy cursor on `control` and pushes it to the window system at once: the work
  // that follows keeps the event loop from running, and the loop is what would send it.
  explicit BusyCursor(QWidget& control);
  // Back to the default cursor (the control's own setting removed, not an arrow set).
  ~BusyCursor();
  BusyCursor(const BusyCursor&) = delete;
  BusyCursor& operator=(const BusyCursor&) = delete;

 private:
  QWidget& control_;
};
