// AllowedCpus, PresentCpus, OnlineCpus and MeasureOffset: the CPUs there are and where the thread
// may run, and two CPUs' counters compared.

#include "cpufreq/Cpus.h"

#include "engine/base/FailureBoundary.h"
#include "engine/cpus/CounterOffset.h"

namespace cpufreq {

std::vector<int> AllowedCpus() noexcept {
  return engine::NothingWhenThrown([] { return engine::TheMachine().Affinity(); });
}

std::vector<int> PresentCpus() noexcept {
  return engine::NothingWhenThrown([] { return engine::TheMachine().PresentCpus(); });
}

std::vector<int> OnlineCpus() noexcept {
  return engine::NothingWhenThrown([] { return engine::TheMachine().OnlineCpus(); });
}

OffsetResult MeasureOffset(int first, int second, int roundTrips) noexcept {
  if (roundTrips < 1) {
    return engine::FailureResult<OffsetResult>(MeasureError::InvalidArgument);
  }
  return engine::ResultOf<OffsetResult>([&] {
    return engine::MeasureOffsetBetween(engine::TheMachine(), first, second, roundTrips);
  });
}

}  // namespace cpufreq
