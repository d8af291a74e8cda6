#include "cli/output/InterruptCleanup.h"

#include <limits.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <initializer_list>

#include "cli/base/ProgressLine.h"

namespace cli {

namespace {

volatile sig_atomic_t lineFd = -1;

// The file to remove, prepared outside the handler. The flag is cleared before the path changes
// and set once it is whole, so a handler that runs in between, on any thread, sees no file.
char pendingPath[PATH_MAX];
std::atomic<bool> pathReady{false};
static_assert(std::atomic<bool>::is_always_lock_free, "the handler reads the flag");

void CleanUpAndEnd(int signal) {
  // Only async-signal-safe calls here: write, unlink, sigaction, raise.
  if (lineFd >= 0) {
    const ssize_t written = write(lineFd, kClearLine, sizeof kClearLine - 1);
    static_cast<void>(written);  // nothing better to do at this point if it fails
  }
  if (pathReady.load()) {
    unlink(pendingPath);
  }
  struct sigaction defaultAction {};
  defaultAction.sa_handler = SIG_DFL;
  sigemptyset(&defaultAction.sa_mask);
  sigaction(signal, &defaultAction, nullptr);
  raise(signal);
}

void InstallHandler() {
  struct sigaction action {};
  action.sa_handler = CleanUpAndEnd;
  sigemptyset(&action.sa_mask);
  for (const int signal : {SIGINT, SIGTERM}) {
    sigaction(signal, &action, nullptr);
  }
}

}  // namespace

void ClearLineOnInterrupt(int fd) {
  lineFd = fd;
  InstallHandler();
}

void RemoveOnInterrupt(const std::string& path) {
  pathReady.store(false);
  if (path.empty() || path.size() >= sizeof pendingPath) {
    return;  // a path this long could not have been created either
  }
  std::memcpy(pendingPath, path.c_str(), path.size() + 1);
  InstallHandler();
  pathReady.store(true);
}

}  // namespace cli
