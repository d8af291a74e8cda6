// MeasureRate, MeasureRateOn and Describe: the precise measurement behind the library's failure
// boundary, and what each of its errors means.

#include "cpufreq/RateMeasurement.h"

#include <string>

#include "engine/base/FailureBoundary.h"
#include "engine/base/Units.h"
#include "engine/machine/PinnedThread.h"
#include "engine/measure/RateMeasurement.h"

namespace cpufreq {

namespace {

Rate Measured(engine::Host& host, std::chrono::nanoseconds wait, bool allowUnpinned) {
  if (!host.HasCounter()) {
    throw engine::MeasureFailure(MeasureError::NoCounter);
  }
  const engine::MeasuredRate precise = engine::MeasureRate(
      host, static_cast<long double>(wait.count()) / engine::kNanosecondsPerSecond, allowUnpinned);
  Rate rate;
  rate.Hz = static_cast<double>(precise.FrequencyHz);
  rate.UncertaintyHz = static_cast<double>(precise.UncertaintyHz);
  rate.SamplesUsed = precise.SamplesUsed;
  rate.SamplesRejected = precise.SamplesRejected;
  rate.NarrowestBracketCycles = static_cast<double>(precise.NarrowestBracketCycles);
  rate.Cpu = precise.PinnedCpu;
  rate.CpusSeen = precise.CpusSeen;
  return rate;
}

bool ValidWait(std::chrono::nanoseconds wait) {
  return wait > std::chrono::nanoseconds::zero() && wait <= kLongestWait;
}

}  // namespace

RateResult MeasureRate(std::chrono::nanoseconds wait, const MeasureSettings& settings) noexcept {
  if (!ValidWait(wait)) {
    return engine::FailureResult<RateResult>(MeasureError::InvalidWait);
  }
  return engine::ResultOf<RateResult>(
      [&] { return Measured(engine::TheMachine(), wait, settings.AllowUnpinned); });
}

RateResult MeasureRateOn(int cpu, std::chrono::nanoseconds wait) noexcept {
  if (!ValidWait(wait)) {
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
    const Rate rate = Measured(host, wait, false);
    if (rate.Cpu != cpu) {
      throw engine::MeasureFailure(MeasureError::CannotPin,
                                   "the measurement ran on CPU " + std::to_string(rate.Cpu) +
                                       ", not on CPU " + std::to_string(cpu));
    }
    return rate;
  });
}

const char* Describe(MeasureError error) noexcept {
  switch (error) {
    case MeasureError::None:
      return "The rate was measured";
    case MeasureError::InvalidWait:
      return "The wait must be above zero and at most a million seconds";
    case MeasureError::NoCounter:
      return "This processor has no time-stamp counter";
    case MeasureError::CannotPin:
      return "The thread cannot be held on one processor";
    case MeasureError::ClockWentBackwards:
      return "The clock or the counter went backwards";
    case MeasureError::ClockStopped:
      return "The clock CLOCK_MONOTONIC_RAW does not advance";
    case MeasureError::TooBusy:
      return "Too many samples were disturbed; the machine is too busy to measure precisely";
    case MeasureError::InvalidArgument:
      return "An argument lies outside what the call accepts";
    case MeasureError::ThreadMoved:
      return "The thread ran on another processor during the wait, mixing two processors' "
             "counters";
    case MeasureError::Failed:
      break;
  }
  return "The measurement failed";
}

}  // namespace cpufreq
