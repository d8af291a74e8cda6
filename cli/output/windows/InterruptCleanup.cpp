#include "cli/output/InterruptCleanup.h"

#define WIN32_LEAN_AND_MEAN
#include <io.h>
#include <windows.h>

#include <mutex>
#include <optional>

#include "cli/base/ProgressLine.h"
#include "cli/base/windows/WideText.h"

namespace cli {

namespace {

// Windows runs a console's control handler on a thread of its own, not in a signal, so the
// handler may take a lock: it waits for a path being replaced rather than seeing half of one.
std::mutex state;
HANDLE lineHandle = INVALID_HANDLE_VALUE;
std::wstring pendingPath;  // empty when there is nothing to remove

BOOL WINAPI CleanUp(DWORD event) {
  // Ctrl+C, Ctrl+Break and the console window being closed end the process; the events of a
  // logoff or shutdown reach services only.
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT) {
    return FALSE;
  }
  const std::lock_guard<std::mutex> lock(state);
  if (lineHandle != INVALID_HANDLE_VALUE) {
    DWORD written = 0;
    WriteFile(lineHandle, kClearLine, sizeof kClearLine - 1, &written, nullptr);
  }
  if (!pendingPath.empty()) {
    DeleteFileW(pendingPath.c_str());
    pendingPath.clear();
  }
  // Not handled: the system's own handler then ends the process as the event would have, with
  // the status a shell expects of an interrupted command.
  return FALSE;
}

void InstallHandler() {
  static const bool installed = SetConsoleCtrlHandler(CleanUp, TRUE) != 0;
  static_cast<void>(installed);  // without a console there is no Ctrl+C to clean up after
}

}  // namespace

void ClearLineOnInterrupt(int fd) {
  {
    const std::lock_guard<std::mutex> lock(state);
    lineHandle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
  }
  InstallHandler();
}

void RemoveOnInterrupt(const std::string& path) {
  {
    const std::lock_guard<std::mutex> lock(state);
    pendingPath = WideFromUtf8(path).value_or(std::wstring());
  }
  if (!path.empty()) {
    InstallHandler();
  }
}

}  // namespace cli
