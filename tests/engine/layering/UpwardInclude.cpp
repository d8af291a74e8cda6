// Compiled in the machine's room, which sits below the clocks: this include must fail to build.
// The one before it, from a room below the machine's, must not.
#include "engine/clocks/ClockKeeper.h"
#include "engine/kernel/CpuList.h"
