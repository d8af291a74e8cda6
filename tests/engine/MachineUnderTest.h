#pragma once
// The machine under libtscrate's calls in a test program: the program links this TheMachine()
// instead of the real one, and a test puts its script under the calls for as long as it runs.

#include "engine/machine/Host.h"

namespace testing_support {

// While one lives, every call of the library (and of the engine through TheMachine()) runs on
// host; before and after, on a default ScriptedHost. Not for two at once. The process's clocks
// are the exception: their keeper takes the machine under the first clock call for the program's
// life, so a test that reads them must leave them a machine that refuses the counter (they then
// ask it nothing more) or one that outlives the program.
class MachineUnderTest {
 public:
  explicit MachineUnderTest(engine::Host& host);
  ~MachineUnderTest();
  MachineUnderTest(const MachineUnderTest&) = delete;
  MachineUnderTest& operator=(const MachineUnderTest&) = delete;

 private:
  engine::Host* before_;
};

// call() with host under the library's calls, and what it returned.
template <typename Call>
auto On(engine::Host& host, Call&& call) {
  const MachineUnderTest underCalls(host);
  return call();
}

}  // namespace testing_support
