// MeasureRate and MeasureRateOn: the precise measurement behind the library's failure boundary.

#include "cpufreq/RateMeasurement.h"

#include "cpufreq/Cpus.h"
#include "engine/Calls.h"
#include "engine/LibraryResult.h"
#include "engine/PinnedThread.h"
#include "engine/PreciseFrequency.h"

namespace engine {

namespace {

// Runs one measurement and narrows its figures to the public Rate. Failures leave it as
// exceptions, so it must be called inside ResultOf, as both callers do.
cpufreq::Rate Measured(Host& host, std::chrono::nanoseconds wait, bool allowUnpinned) {
  if (!host.HasCounter()) {
    throw MeasureFailure(cpufreq::MeasureError::NoCounter);
  }
  // The wait is passed on in seconds: 100 ms is 100,000,000 ns, which times 1e-9 gives 0.1.
  const PreciseResult precise = MeasurePreciseFrequency(
      host, static_cast<long double>(wait.count()) * 1.0e-9L, allowUnpinned);
  cpufreq::Rate rate;
  rate.Hz = static_cast<double>(precise.FrequencyHz);
  rate.UncertaintyHz = static_cast<double>(precise.UncertaintyHz);
  rate.SamplesUsed = precise.SamplesUsed;
  rate.SamplesRejected = precise.SamplesRejected;
  rate.NarrowestBracketCycles = static_cast<double>(precise.NarrowestBracketCycles);
  rate.Cpu = precise.PinnedCpu;
  rate.CpusSeen = precise.CpusSeen;
  return rate;
}

// Zero and negative waits are refused; kLongestWait itself is accepted.
bool ValidWait(std::chrono::nanoseconds wait) {
  return wait > std::chrono::nanoseconds::zero() && wait <= cpufreq::kLongestWait;
}

}  // namespace

// The wait is checked first, so an invalid one returns without touching the host. The function is
// noexcept, so what Measured throws has to become a result within ResultOf.
cpufreq::RateResult MeasureRate(Host& host, std::chrono::nanoseconds wait,
                                const cpufreq::MeasureSettings& settings) noexcept {
  if (!ValidWait(wait)) {
    return FailureResult<cpufreq::RateResult>(cpufreq::MeasureError::InvalidWait);
  }
  return ResultOf<cpufreq::RateResult>(
      [&] { return Measured(host, wait, settings.AllowUnpinned); });
}

cpufreq::RateResult MeasureRateOn(Host& host, int cpu, std::chrono::nanoseconds wait) noexcept {
  if (!ValidWait(wait)) {
    return FailureResult<cpufreq::RateResult>(cpufreq::MeasureError::InvalidWait);
  }
  return ResultOf<cpufreq::RateResult>([&] {
    // The object has a name so that it lives until the lambda returns; an unnamed temporary would
    // be destroyed before the measurement starts.
    const PinnedThread moved(host, cpu);
    if (moved.Cpu() != cpu) {
      throw MeasureFailure(cpufreq::MeasureError::CannotPin,
                           "the thread could not be moved to CPU " + std::to_string(cpu));
    }
    // The measurement holds the thread on the CPU it runs on, which is now this one alone.
    const cpufreq::Rate rate = Measured(host, wait, false);
    // The move is checked before the measurement, and the CPU the measurement reports is checked
    // after it, so a rate reported for another CPU is not returned as this one's.
    if (rate.Cpu != cpu) {
      throw MeasureFailure(cpufreq::MeasureError::CannotPin,
                           "the measurement ran on CPU " + std::to_string(rate.Cpu) +
                               ", not on CPU " + std::to_string(cpu));
    }
    return rate;
  });
}

}  // namespace engine

namespace cpufreq {

RateResult MeasureRate(std::chrono::nanoseconds wait, const MeasureSettings& settings) noexcept {
  engine::SystemHost host;
  return engine::MeasureRate(host, wait, settings);
}

RateResult MeasureRateOn(int cpu, std::chrono::nanoseconds wait) noexcept {
  engine::SystemHost host;
  return engine::MeasureRateOn(host, cpu, wait);
}

}  // namespace cpufreq
