#include "lib/MeasureOn.h"

#include <new>

#include "lib/GuardedCounters.h"
#include "platform/Errors.h"
#include "timebase/PreciseFrequency.h"

namespace cpufreq::detail {

namespace {

RateResult Failure(MeasureError error) {
  RateResult result;
  result.Error = error;
  return result;
}

}  // namespace

RateResult MeasureOn(platform::PreciseCounters& counters, std::chrono::nanoseconds wait) noexcept {
  if (wait <= std::chrono::nanoseconds::zero() || wait > kLongestWait) {
    return Failure(MeasureError::InvalidWait);
  }
  try {
    GuardedCounters guarded(counters);
    const timebase::PreciseResult precise = timebase::MeasurePreciseFrequency(
        guarded, static_cast<long double>(wait.count()) * 1.0e-9L);
    RateResult result;
    result.Value.Hz = static_cast<double>(precise.FrequencyHz);
    result.Value.UncertaintyHz = static_cast<double>(precise.UncertaintyHz);
    result.Value.SamplesUsed = precise.SamplesUsed;
    result.Value.SamplesRejected = precise.SamplesRejected;
    result.Value.Cpu = precise.PinnedCpu;
    return result;
  } catch (const MeasureFailure& failure) {
    return Failure(failure.Reason);
  } catch (const platform::FloatError&) {
    // The kept samples have no spread in time: nothing a caller can do but try again.
    return Failure(MeasureError::Failed);
  } catch (const platform::Error&) {
    // With the wait checked above and the clock's failures caught by the guard, what is left is
    // the measurement's verdict that too few samples survived.
    return Failure(MeasureError::TooBusy);
  } catch (...) {
    return Failure(MeasureError::Failed);
  }
}

}  // namespace cpufreq::detail
