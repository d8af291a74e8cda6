#include "form/AppMachine.h"

#include "form/Boxes.h"

void AppMachine::ShowMessage(const std::string& text) {
  ::ShowMessage(text);
}

AppMachine& AppMachine::Instance() {
  static AppMachine machine;
  return machine;
}
