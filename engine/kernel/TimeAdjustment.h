#pragma once
// The kernel's discipline of the system clock, as adjtimex/ntp_adjtime reports it to anyone
// (reading changes nothing and needs no privilege).

#include "engine/base/Readout.h"

namespace engine {

struct KernelTimeAdjustment {
  bool Synchronized = false;  // the call did not answer TIME_ERROR and STA_UNSYNC is clear
  // The frequency correction in ppm scaled by 2^16 (timex.freq): positive makes the system
  // clock run faster than the unadjusted clock.
  long ScaledFrequencyPpm = 0;
  long TickMicroseconds = 0;         // timex.tick: microseconds added per clock tick
  long NominalTickMicroseconds = 0;  // 1e6 / USER_HZ: the tick without correction
};

Readout<KernelTimeAdjustment> ReadKernelTimeAdjustment();

}  // namespace engine
