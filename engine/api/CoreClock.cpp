// EstimateCoreClock: the core clock under load, behind the library's failure boundary.

#include "cpufreq/CoreClock.h"

#include "engine/base/FailureBoundary.h"
#include "engine/measure/CoreClockUnderLoad.h"

namespace cpufreq {

CoreClockResult EstimateCoreClock(double counterHz) noexcept {
  return engine::ResultOf<CoreClockResult>([&] {
    return engine::CoreClockUnderLoad(engine::TheMachine(), static_cast<long double>(counterHz));
  });
}

}  // namespace cpufreq
