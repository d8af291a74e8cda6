#include <windows.h>

#include "form/AppMachine.h"
#include "win32/Win32Form.h"

int WINAPI wWinMain(HINSTANCE /*instance*/, HINSTANCE /*previous*/, PWSTR /*commandLine*/,
                    int /*show*/) {
  return RunProgram(AppMachine::Instance());
}
