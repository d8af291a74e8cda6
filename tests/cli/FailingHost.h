#pragma once
// The scripted machine with a clock that can be made to fail after a number of reads, as a
// kernel whose clock stops answering would.

#include "engine/base/MeasureFailure.h"
#include "tests/engine/ScriptedHost.h"

namespace testing_support {

struct FailingHost : ScriptedHost {
  long long ClockReadsLeft = -1;  // -1: never fails
  std::int64_t ReadClockNanoseconds() override {
    if (ClockReadsLeft == 0) {
      throw engine::MeasureFailure(tscrate::MeasureError::Failed,
                                   "The clock " + Facts().ReferenceClock + " cannot be read");
    }
    if (ClockReadsLeft > 0) {
      --ClockReadsLeft;
    }
    return ScriptedHost::ReadClockNanoseconds();
  }
};

}  // namespace testing_support
