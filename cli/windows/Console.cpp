#include "cli/windows/Console.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>
// After windows.h, whose types it uses.
#include <shellapi.h>

#include "cli/base/windows/WideText.h"

namespace cli {

bool PrepareErrorConsole() {
  const HANDLE errors = GetStdHandle(STD_ERROR_HANDLE);
  DWORD mode = 0;
  if (errors == INVALID_HANDLE_VALUE || errors == nullptr || GetConsoleMode(errors, &mode) == 0) {
    return false;  // a file or a pipe
  }
  return (mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0 ||
         SetConsoleMode(errors, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
}

std::vector<std::string> CommandLineArguments() {
  int count = 0;
  wchar_t** arguments = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::string> result;
  for (int i = 1; arguments != nullptr && i < count; ++i) {
    result.push_back(Utf8FromWide(arguments[i]));
  }
  LocalFree(arguments);
  return result;
}

}  // namespace cli
