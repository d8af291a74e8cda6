// The one real machine of the process. Alone in its file, so that a test program can link its own
// definition of TheMachine() in its place.

#include "engine/machine/RealMachine.h"

namespace engine {

Host& TheMachine() {
  // Never destroyed: a clock read from another static's destructor may still ask it.
  static Host* const machine = new RealMachine;
  return *machine;
}

}  // namespace engine
