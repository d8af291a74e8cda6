#pragma once
// The clock the cores run at under load, estimated without privileges: a chain of dependent
// additions lasts one core cycle per addition, and the counter says how long it took.
// An estimate, not a measurement of the counter: it assumes one cycle per addition and sees
// whatever clock the core chose for this load.

#include <cstdint>
#include <functional>

#include "engine/PreciseCounters.h"

namespace engine {

struct CoreClockEstimate {
  long double MedianHz = 0;
  // The middle half of the repeats lies between these: the spread, unmoved by the few repeats
  // that an interrupt slowed.
  long double LowerQuartileHz = 0;
  long double UpperQuartileHz = 0;
  long double LowestHz = 0;
  long double HighestHz = 0;
  int Repeats = 0;
  std::uint64_t AdditionsPerRepeat = 0;
};

// runBlocks(n) runs n blocks of additionsPerBlock dependent additions (the real one is
// engine::RunDependentAdds). counterHz is the counter's measured rate, which turns counter
// cycles into seconds. The thread is pinned while it runs and its affinity restored after.
CoreClockEstimate EstimateCoreClock(engine::PreciseCounters& counters, long double counterHz,
                                    std::uint64_t additionsPerBlock,
                                    const std::function<void(std::uint64_t)>& runBlocks);

}  // namespace engine
