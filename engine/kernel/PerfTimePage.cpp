#include "engine/kernel/PerfTimePage.h"

#include <cmath>

#include "engine/base/CheckedMath.h"
#include "engine/base/Units.h"

namespace engine {

long double PerfRateHz(const PerfTimeScaling& scaling) {
  return Divide(std::ldexp(static_cast<long double>(kNanosecondsPerSecond), scaling.Shift),
                static_cast<long double>(scaling.Mult));
}

Readout<PerfTimeScaling> PerfScalingFrom(const PerfPageFields& fields) {
  if (!fields.CapUserTime) {
    return Readout<PerfTimeScaling>::Missing(
        "the perf page publishes no counter scaling (cap_user_time is 0: the kernel's "
        "scheduler clock is not the time-stamp counter)");
  }
  if (fields.TimeMult == 0 || fields.TimeShift > 63) {
    return Readout<PerfTimeScaling>::Missing("the perf page's time_mult or time_shift is unusable");
  }
  return Readout<PerfTimeScaling>::Of(PerfTimeScaling{fields.TimeMult, fields.TimeShift});
}

}  // namespace engine
