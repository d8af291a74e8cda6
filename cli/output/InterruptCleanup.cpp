#include "cli/output/InterruptCleanup.h"

#include <limits.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <vector>

#include "cli/base/ProgressLine.h"

namespace cli {

namespace {

volatile sig_atomic_t lineFd = -1;

// The files to remove, prepared outside the handler. A slot's flag is cleared before its path
// changes and set once it is whole, so a handler that runs in between, on any thread, sees no
// file there.
char pendingPaths[kMostRemovedOnInterrupt][PATH_MAX];
std::atomic<bool> pathReady[kMostRemovedOnInterrupt];
static_assert(std::atomic<bool>::is_always_lock_free, "the handler reads the flag");

void CleanUpAndEnd(int signal) {
  // Only async-signal-safe calls here: write, unlink, sigaction, raise.
  if (lineFd >= 0) {
    const ssize_t written = write(lineFd, kClearLine, sizeof kClearLine - 1);
    static_cast<void>(written);  // nothing better to do at this point if it fails
  }
  for (int slot = 0; slot < kMostRemovedOnInterrupt; ++slot) {
    if (pathReady[slot].load()) {
      unlink(pendingPaths[slot]);
    }
  }
  struct sigaction defaultAction {};
  defaultAction.sa_handler = SIG_DFL;
  sigemptyset(&defaultAction.sa_mask);
  sigaction(signal, &defaultAction, nullptr);
  raise(signal);
}

// Every signal whose default action ends the process, but those the processor raises for a fault
// of the program itself (SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGTRAP, SIGSYS), which a debugger or
// the sanitizers catch with their own handlers: a hung-up terminal or ssh session (SIGHUP), a
// reader gone (SIGPIPE), a CPU-time or file-size limit, a timeout's signal, abort, and the
// real-time signals.
std::vector<int> EndingSignals() {
  std::vector<int> signals = {SIGHUP,    SIGINT,  SIGQUIT, SIGABRT,   SIGUSR1, SIGUSR2,
                              SIGPIPE,   SIGALRM, SIGTERM, SIGSTKFLT, SIGXCPU, SIGXFSZ,
                              SIGVTALRM, SIGPROF, SIGIO,   SIGPWR};
  for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) {
    signals.push_back(signal);
  }
  return signals;
}

// Only where the signal would end the process: one ignored when the command started (a
// background job of a script under trap '' INT is meant to outlive Ctrl+C) stays ignored, and one
// that another part of the process handles (a profiler's SIGPROF) stays its own. The handler is
// installed once for each signal, then found in place.
void InstallHandler() {
  struct sigaction action {};
  action.sa_handler = CleanUpAndEnd;
  sigfillset(&action.sa_mask);  // one clean-up at a time; the signal it raises waits for its end
  for (const int signal : EndingSignals()) {
    struct sigaction current {};
    if (sigaction(signal, nullptr, &current) == 0 && current.sa_handler == SIG_DFL) {
      sigaction(signal, &action, nullptr);
    }
  }
}

volatile sig_atomic_t stopAsked = 0;

void AskToStop(int) {
  stopAsked = 1;
}

}  // namespace

void StopOnInterrupt() {
  struct sigaction action {};
  action.sa_handler = AskToStop;
  sigemptyset(&action.sa_mask);
  for (const int signal : {SIGINT, SIGTERM}) {
    struct sigaction current {};
    if (sigaction(signal, nullptr, &current) == 0 && current.sa_handler != SIG_IGN) {
      sigaction(signal, &action, nullptr);
    }
  }
}

bool StopAsked() {
  return stopAsked != 0;
}

void ClearLineOnInterrupt(int fd) {
  lineFd = fd;
  InstallHandler();
}

void RemoveOnInterrupt(const std::string& path) {
  if (path.empty() || path.size() >= PATH_MAX) {
    return;  // a path this long could not have been created either
  }
  for (int slot = 0; slot < kMostRemovedOnInterrupt; ++slot) {
    if (!pathReady[slot].load()) {
      std::memcpy(pendingPaths[slot], path.c_str(), path.size() + 1);
      InstallHandler();
      pathReady[slot].store(true);
      return;
    }
  }
}

void KeepOnInterrupt(const std::string& path) {
  for (int slot = 0; slot < kMostRemovedOnInterrupt; ++slot) {
    if (pathReady[slot].load() && path == pendingPaths[slot]) {
      pathReady[slot].store(false);
    }
  }
}

}  // namespace cli
