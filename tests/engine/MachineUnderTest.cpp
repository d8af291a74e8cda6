#include "tests/engine/MachineUnderTest.h"

#include "tests/engine/ScriptedHost.h"

namespace testing_support {

namespace {

engine::Host*& Current() {
  static ScriptedHost fallback;
  static engine::Host* current = &fallback;
  return current;
}

}  // namespace

MachineUnderTest::MachineUnderTest(engine::Host& host) : before_(Current()) {
  Current() = &host;
}

MachineUnderTest::~MachineUnderTest() {
  Current() = before_;
}

}  // namespace testing_support

engine::Host& engine::TheMachine() {
  return *testing_support::Current();
}
