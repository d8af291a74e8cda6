#pragma once
// The form on scripted controls, a scripted machine and scripted boxes, the start-up question
// answered Yes and forgotten, with "." as the decimal separator.

#include "form/Form.h"
#include "platform/Errors.h"
#include "tests/form/ScriptedControls.h"
#include "tests/form/ScriptedSession.h"

namespace testing_support {

struct FormFixture : ScriptedSession {
  FormFixture() { boxes.Shown.clear(); }  // the start-up question

  // A handler run as a front end runs it: an exception that leaves it goes to the error report.
  void Run(FormHandler handler) {
    try {
      (form.*handler)();
    } catch (const platform::Error& error) {
      boxes.ShowError(error.Message());
    }
  }

  ScriptedControls controls;
  Form form{controls, machine};
};

}  // namespace testing_support
