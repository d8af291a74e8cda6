#pragma once
// The kernel's scaling of the time-stamp counter as published in the first page of a perf
// event's mapping (struct perf_event_mmap_page): time_mult and time_shift, valid when the
// kernel sets cap_user_time, which it does when its scheduler clock is the counter itself.

#include <cstdint>

#include "engine/base/Readout.h"

namespace engine {

// Nanoseconds advance by (cycles * Mult) >> Shift.
struct PerfTimeScaling {
  std::uint32_t Mult = 0;
  std::uint16_t Shift = 0;
};

// The fields of the page that the rate needs, as the page holds them.
struct PerfPageFields {
  bool CapUserTime = false;
  std::uint32_t TimeMult = 0;
  std::uint16_t TimeShift = 0;
};

// The sched clock's rate from the scaling: 1e9 * 2^shift / mult.
long double PerfRateHz(const PerfTimeScaling& scaling);

// The scaling from fields read consistently, or why there is none.
Readout<PerfTimeScaling> PerfScalingFrom(const PerfPageFields& fields);

}  // namespace engine
