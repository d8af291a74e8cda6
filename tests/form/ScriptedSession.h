#pragma once
// What every window's fixture runs on: a scripted machine and scripted boxes, installed before the
// fixture's window is built, with "." as the decimal separator until the test ends. The fixture
// derives from this, builds its window as a member and forgets the start-up question in its
// constructor.

#include <gtest/gtest.h>

#include <cstdint>

#include "tests/form/CalibrationScript.h"
#include "tests/form/ScriptedBoxes.h"
#include "tests/support/ScriptedMachine.h"

namespace testing_support {

struct ScriptedSession : ::testing::Test {
  // Makes the next point's performance-counter read come `nanoseconds` after the latest one
  // (of a Start or an End, each of which ends with one more cycle read).
  void NextCounterReadAfter(std::int64_t nanoseconds) {
    machine.NowNanoseconds += nanoseconds - 3 * machine.StepNanoseconds;
  }

  const DecimalSeparatorScope separator{'.'};
  ScriptedMachine machine;
  ScriptedBoxes boxes;
};

}  // namespace testing_support
