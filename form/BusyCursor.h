#pragma once
// The busy cursor over one control for as long as a guard lives, and the default cursor again
// however the guarded work ends: normally, early, or by an exception.

#include "form/Controls.h"

class BusyCursor {
 public:
  BusyCursor(FormControls& controls, Control control) : controls_(controls), control_(control) {
    controls_.SetCursor(control_, Cursor::Busy);
  }
  ~BusyCursor() { controls_.SetCursor(control_, Cursor::Default); }
  BusyCursor(const BusyCursor&) = delete;
  BusyCursor& operator=(const BusyCursor&) = delete;

 private:
  FormControls& controls_;
  Control control_;
};
