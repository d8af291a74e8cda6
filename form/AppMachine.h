#pragma once
// The machine of the window program: the real counters and clock, with the time base's
// messages shown in the window's plain box instead of written to standard error.

#include "platform/Machine.h"

class AppMachine : public platform::SystemMachine {
 public:
  void ShowMessage(const std::string& text) override;

  static AppMachine& Instance();
};
