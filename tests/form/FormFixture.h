#pragma once
// The form on scripted controls, a scripted machine and scripted boxes, the start-up question
// answered Yes and forgotten, with "." as the decimal separator.

#include <gtest/gtest.h>

#include <cstdint>

#include "form/Form.h"
#include "platform/Errors.h"
#include "platform/NumberText.h"
#include "tests/form/ScriptedBoxes.h"
#include "tests/form/ScriptedControls.h"
#include "tests/support/ScriptedMachine.h"

namespace testing_support {

struct FormFixture : ::testing::Test {
  FormFixture() {
    platform::SetDecimalSeparator('.');
    boxes.Shown.clear();  // the start-up question
  }
  ~FormFixture() override { platform::SetDecimalSeparator(savedSeparator); }

  // Makes the next point's performance-counter read come `nanoseconds` after the latest one
  // (of a Start or an End, each of which ends with one more cycle read).
  void NextCounterReadAfter(std::int64_t nanoseconds) {
    machine.NowNanoseconds += nanoseconds - 3 * machine.StepNanoseconds;
  }

  // A handler run as a front end runs it: an exception that leaves it goes to the error report.
  void Run(FormHandler handler) {
    try {
      (form.*handler)();
    } catch (const platform::Error& error) {
      boxes.ShowError(error.Message());
    }
  }

  const char savedSeparator = platform::DecimalSeparator();
  ScriptedMachine machine;
  ScriptedBoxes boxes;
  ScriptedControls controls;
  Form form{controls, machine};
};

}  // namespace testing_support
