#include "engine/MeasureOn.h"

#include <new>

#include "engine/GuardedCounters.h"
#include "engine/Errors.h"
#include "engine/PreciseFrequency.h"

namespace cpufreq::detail {

RateResult Failure(MeasureError error, const std::string& detail) noexcept {
  RateResult result;
  result.Error = error;
  try {
    result.Detail = detail.empty() ? std::string(Describe(error)) : detail;
  } catch (...) {
    // Out of memory: the error value says enough.
  }
  return result;
}

RateResult MeasureOn(engine::PreciseCounters& counters, std::chrono::nanoseconds wait,
                     const MeasureSettings& settings) noexcept {
  if (wait <= std::chrono::nanoseconds::zero() || wait > kLongestWait) {
    return Failure(MeasureError::InvalidWait);
  }
  try {
    GuardedCounters guarded(counters, settings.AllowUnpinned);
    const engine::PreciseResult precise = engine::MeasurePreciseFrequency(
        guarded, static_cast<long double>(wait.count()) * 1.0e-9L);
    RateResult result;
    result.Value.Hz = static_cast<double>(precise.FrequencyHz);
    result.Value.UncertaintyHz = static_cast<double>(precise.UncertaintyHz);
    result.Value.SamplesUsed = precise.SamplesUsed;
    result.Value.SamplesRejected = precise.SamplesRejected;
    result.Value.NarrowestBracketCycles = static_cast<double>(precise.NarrowestBracketCycles);
    result.Value.Cpu = precise.PinnedCpu;
    return result;
  } catch (const MeasureFailure& failure) {
    return Failure(failure.Reason, failure.Detail);
  } catch (const engine::FloatError& error) {
    // The kept samples have no spread in time: nothing a caller can do but try again.
    return Failure(MeasureError::Failed, error.Message());
  } catch (const engine::Error& error) {
    // With the wait checked above and the clock's failures caught by the guard, what is left is
    // the measurement's verdict that too few samples survived, with the counts.
    return Failure(MeasureError::TooBusy, error.Message());
  } catch (...) {
    return Failure(MeasureError::Failed);
  }
}

}  // namespace cpufreq::detail
