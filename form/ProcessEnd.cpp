#include "form/ProcessEnd.h"

#include <cstdio>
#include <cstdlib>

namespace {
ProcessEndFunction replacement = nullptr;
}

void EndProcess(int status) {
  if (replacement != nullptr) {
    replacement(status);
  }
  // At once: the window is half built and the event loop has not run, so nothing may tear
  // them down. Only what was written must not be lost.
  std::fflush(nullptr);
  std::_Exit(status);
}

ProcessEndFunction ReplaceProcessEnd(ProcessEndFunction function) {
  ProcessEndFunction previous = replacement;
  replacement = function;
  return previous;
}
