#include "cli/InterruptCleanup.h"

#include <signal.h>
#include <unistd.h>

#include <initializer_list>

namespace cli {

namespace {

volatile sig_atomic_t lineFd = -1;

void ClearLineAndEnd(int signal) {
  // Only async-signal-safe calls here: write, sigaction, raise.
  constexpr char kClearLine[] = "\r\033[K";
  const ssize_t written = write(lineFd, kClearLine, sizeof kClearLine - 1);
  static_cast<void>(written);  // nothing better to do at this point if it fails
  struct sigaction defaultAction {};
  defaultAction.sa_handler = SIG_DFL;
  sigemptyset(&defaultAction.sa_mask);
  sigaction(signal, &defaultAction, nullptr);
  raise(signal);
}

}  // namespace

void ClearLineOnInterrupt(int fd) {
  lineFd = fd;
  struct sigaction action {};
  action.sa_handler = ClearLineAndEnd;
  sigemptyset(&action.sa_mask);
  for (const int signal : {SIGINT, SIGTERM}) {
    sigaction(signal, &action, nullptr);
  }
}

}  // namespace cli
