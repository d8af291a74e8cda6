#pragma once
// The end of the process as an exception for the life of the object, so that a test sees what
// came before it. ProcessEnded is no std::exception, so nothing on its way mistakes it for an
// error to report.

#include "form/ProcessEnd.h"

namespace testing_support {

struct ProcessEnded {
  int status;
};

class ProcessEndAsException {
 public:
  ProcessEndAsException() : previous_(ReplaceProcessEnd(&Throw)) {}
  ~ProcessEndAsException() { ReplaceProcessEnd(previous_); }
  ProcessEndAsException(const ProcessEndAsException&) = delete;
  ProcessEndAsException& operator=(const ProcessEndAsException&) = delete;

 private:
  static void Throw(int status) { throw ProcessEnded{status}; }

  ProcessEndFunction previous_;
};

}  // namespace testing_support
