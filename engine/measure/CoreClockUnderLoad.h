#pragma once
// The clock the cores run at under load, estimated without privileges: a chain of dependent
// additions lasts one core cycle per addition, and the counter says how long it took.
// An estimate, not a measurement of the counter: it assumes one cycle per addition and sees
// whatever clock the core chose for this load.

#include <cstdint>

#include "tscrate/CoreClock.h"
#include "engine/machine/Host.h"

namespace engine {

// counterHz is the counter's measured rate, which turns counter cycles into seconds; the load is
// the host's chain of dependent additions. The thread is held on the CPU it runs on while it runs
// and its affinity restored after. Throws MeasureFailure (InvalidArgument) for a rate that is not
// above zero.
tscrate::CoreClock CoreClockUnderLoad(Host& host, long double counterHz);

}  // namespace engine
