// AllowedCpus, PresentCpus, OnlineCpus, MeasureOffset and MeasureRateOn: the CPUs there are and
// where the thread may run, two CPUs' counters compared, and one CPU's counter measured.

#include "tscrate/Cpus.h"

#include "engine/api/PublicRate.h"
#include "engine/base/FailureBoundary.h"
#include "engine/base/MeasureFailure.h"
#include "engine/machine/CounterOffset.h"
#include "engine/machine/PinnedThread.h"

namespace tscrate {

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

RateResult MeasureRateOn(int cpu, std::chrono::nanoseconds wait) noexcept {
  if (!engine::ValidWait(wait)) {
    return engine::FailureResult<RateResult>(MeasureError::InvalidWait);
  }
  return engine::ResultOf<RateResult>([&] {
    engine::Host& host = engine::TheMachine();
    const engine::PinnedThread moved(host, cpu);
    if (moved.Cpu() != cpu) {
      throw engine::MeasureFailure(MeasureError::CannotPin,
                                   "the thread could not be moved to CPU " + std::to_string(cpu));
    }
    // The measurement holds the thread on the CPU it runs on, which is now this one alone.
    const Rate rate = engine::PublicRate(host, wait, false);
    if (rate.Cpu != cpu) {
      throw engine::MeasureFailure(MeasureError::CannotPin,
                                   "the measurement ran on CPU " + std::to_string(rate.Cpu) +
                                       ", not on CPU " + std::to_string(cpu));
    }
    return rate;
  });
}

}  // namespace tscrate
