#include "cli/output/InterruptCleanup.h"

#define WIN32_LEAN_AND_MEAN
#include <io.h>
#include <windows.h>

#include <atomic>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "cli/base/ProgressLine.h"
#include "cli/base/windows/WideText.h"

namespace cli {

namespace {

// Windows runs a console's control handler on a thread of its own, not in a signal, so the
// handler may take a lock: it waits for a path being replaced rather than seeing half of one.
std::mutex state;
HANDLE lineHandle = INVALID_HANDLE_VALUE;
std::vector<std::wstring> pendingPaths;
std::atomic<bool> stopOnInterrupt{false};
std::atomic<bool> stopAsked{false};

BOOL WINAPI CleanUp(DWORD event) {
  // Ctrl+C, Ctrl+Break and the console window being closed end the process; the events of a
  // logoff or shutdown reach services only.
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT) {
    return FALSE;
  }
  if (stopOnInterrupt.load() && event != CTRL_CLOSE_EVENT) {
    stopAsked.store(true);
    return TRUE;  // handled: the watch ends itself
  }
  const std::lock_guard<std::mutex> lock(state);
  if (lineHandle != INVALID_HANDLE_VALUE) {
    DWORD written = 0;
    WriteFile(lineHandle, kClearLine, sizeof kClearLine - 1, &written, nullptr);
  }
  for (const std::wstring& path : pendingPaths) {
    DeleteFileW(path.c_str());
  }
  pendingPaths.clear();
  // Not handled: the system's own handler then ends the process as the event would have, with
  // the status a shell expects of an interrupted command.
  return FALSE;
}

void InstallHandler() {
  static const bool installed = SetConsoleCtrlHandler(CleanUp, TRUE) != 0;
  static_cast<void>(installed);  // without a console there is no Ctrl+C to clean up after
}

}  // namespace

void StopOnInterrupt() {
  stopOnInterrupt.store(true);
  InstallHandler();
}

bool StopAsked() {
  return stopAsked.load();
}

void ClearLineOnInterrupt(int fd) {
  {
    const std::lock_guard<std::mutex> lock(state);
    lineHandle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
  }
  InstallHandler();
}

void RemoveOnInterrupt(const std::string& path) {
  const std::optional<std::wstring> wide = WideFromUtf8(path);
  if (path.empty() || !wide) {
    return;
  }
  {
    const std::lock_guard<std::mutex> lock(state);
    if (pendingPaths.size() >= static_cast<std::size_t>(kMostRemovedOnInterrupt)) {
      return;
    }
    pendingPaths.push_back(*wide);
  }
  InstallHandler();
}

void KeepOnInterrupt(const std::string& path) {
  const std::optional<std::wstring> wide = WideFromUtf8(path);
  const std::lock_guard<std::mutex> lock(state);
  if (wide) {
    std::erase(pendingPaths, *wide);
  }
}

}  // namespace cli
