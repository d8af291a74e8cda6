#include "bench/KernelConversion.h"

#include <cstdio>
#include <vector>

#include "tscrate/RateSources.h"

namespace bench {

KernelConversion ReadKernelConversion() {
  for (const tscrate::RateSource& source : tscrate::ReadRateSources()) {
    if (!source.ClockScaling) {
      continue;
    }
    if (!source.Available) {
      return {std::nullopt, source.Name + ": " + source.Unavailable};
    }
    // The source's Hz is a double: at a few GHz its last bit is a few 1e-7 Hz, 1e-16 of the
    // rate, far below anything measured here.
    char resolution[64];
    std::snprintf(resolution, sizeof resolution, ", resolution %.2g Hz", source.ResolutionHz);
    return {source.Hz, source.Name + ": " + source.Description + resolution};
  }
  const std::string note = tscrate::ClockScalingNote();
  return {std::nullopt, note.empty() ? "no source is the clock's own conversion" : note};
}

}  // namespace bench
