#pragma once
// The end of the process as an exception for the life of the object, so that a test sees what
// came before it. ProcessEnded is no std::exception, so nothing on its way mistakes it for an
// error to report.

#include "form/ProcessEnd.h"
#include "tests/form/Installed.h"

namespace testing_support {

struct ProcessEnded {
  int status;
};

class ProcessEndAsException : Installed<ProcessEndFunction> {
 public:
  ProcessEndAsException() : Installed(&ReplaceProcessEnd, &Throw) {}

 private:
  static void Throw(int status) { throw ProcessEnded{status}; }
};

}  // namespace testing_support
