#pragma once
// The clock the cores run at under load, estimated without privileges: a chain of dependent
// additions lasts one core cycle per addition, and the counter says how long it took.
// An estimate, not a measurement of the counter: it assumes one cycle per addition and sees
// whatever clock the core chose for this load.

#include <chrono>
#include <cstdint>

#include "engine/machine/Host.h"
#include "tscrate/CoreClock.h"

namespace engine {

// How much load an estimate runs: a warm-up, then repeats of a chain timed one by one. Odd
// repeats, so that the median is one of them.
struct LoadPlan {
  std::uint64_t WarmUpAdditions = 0;
  std::uint64_t AdditionsPerRepeat = 0;
  int Repeats = 0;
};
// The estimate EstimateCoreClock makes: about a second.
LoadPlan FullLoadPlan();
// A plan of about length at counterHz, a core running about one addition per counter cycle: a
// quarter of it warm-up, the rest in 15 repeats. Throws MeasureFailure (InvalidArgument) for a
// length under 10 ms or over 10 s.
LoadPlan ShortLoadPlan(std::chrono::nanoseconds length, long double counterHz);

// counterHz is the counter's measured rate, which turns counter cycles into seconds; the load is
// the host's chain of dependent additions. The thread is held on the CPU it runs on while it runs
// and its affinity restored after. Throws MeasureFailure (InvalidArgument) for a rate that is not
// above zero.
tscrate::CoreClock CoreClockUnderLoad(Host& host, long double counterHz,
                                      const LoadPlan& plan = FullLoadPlan());

}  // namespace engine
