// Takes a console event in the middle of a run, as a user's Ctrl+C: started by the tests in a
// console of its own, so that the event reaches this process alone. It clears the line on its
// standard output and has a temporary file made for the path it is given; the event should then
// end it with the line cleared and the file gone. Ending by itself is a failure (status 3).

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <string>

#include "cli/output/AtomicFile.h"
#include "cli/output/InterruptCleanup.h"

namespace {
constexpr DWORD kWaitForTheEventMilliseconds = 10000;
}

int main(int argc, char** argv) {
  if (argc != 2) {
    return 2;
  }
  constexpr int kStandardOutput = 1;
  cli::ClearLineOnInterrupt(kStandardOutput);
  cli::AtomicFile file;
  if (file.Create(argv[1])) {
    return 2;
  }
  // A process in a console of its own takes Ctrl+C unless its parent chose to ignore it.
  SetConsoleCtrlHandler(nullptr, FALSE);
  GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0);
  Sleep(kWaitForTheEventMilliseconds);
  return 3;
}
