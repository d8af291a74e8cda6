// EstimateCoreClock: the core clock under load, behind the library's failure boundary.

#include "tscrate/CoreClock.h"

#include "engine/base/FailureBoundary.h"
#include "engine/measure/CoreClockUnderLoad.h"

namespace tscrate {

CoreClockResult EstimateCoreClock(double counterHz) noexcept {
  return engine::ResultOf<CoreClockResult>([&] {
    return engine::CoreClockUnderLoad(engine::TheMachine(), static_cast<long double>(counterHz));
  });
}

}  // namespace tscrate
