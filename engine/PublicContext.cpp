// ReadClockContext, ReadCounterUnstableMark and ReadTimeAdjustment: what the machine says about
// the clocks a measurement depends on.

#include "cpufreq/ClockContext.h"
#include "engine/BootLog.h"
#include "engine/Calls.h"

namespace engine {

// Fills the public struct from one host.Context() call plus a separate query for the available
// sources. An exception ends the filling but does not reset the struct, so fields assigned before
// it are still returned.
cpufreq::ClockContext ReadClockContext(Host& host) noexcept {
  cpufreq::ClockContext out;
  try {
    const ClockContext context = host.Context();
    out.ClockSource = context.ClockSource;
    out.ClockFollowsCounter = ClockSourceFollowsCounter(context.ClockSource);
    out.InvariantCounter = context.Cpu.InvariantCounter;
    out.Hypervisor = context.Cpu.Hypervisor;
    out.KernelFrequencyAvailable = context.KernelFrequencyHz.has_value();
    // A missing kernel figure becomes 0 here; KernelFrequencyAvailable is what tells the caller
    // that there was none.
    out.KernelFrequencyHz = static_cast<double>(context.KernelFrequencyHz.value_or(0));
    out.KernelFrequencySource = context.KernelFrequencySource;
    out.AvailableClockSources = host.AvailableClockSources();
  } catch (...) {
    // Only memory running out ends here.
  }
  return out;
}

cpufreq::CounterUnstableMark ReadCounterUnstableMark(Host& host) noexcept {
  cpufreq::CounterUnstableMark out;
  try {
    const Readout<std::string> log = host.KernelLog();
    if (!log.Value) {
      out.LogUnavailable = log.Reason;
      return out;
    }
    // Set before the search, so a log that was read but holds no mark (LogRead true, Marked not
    // set) differs from one that could not be read.
    out.LogRead = true;
    if (const auto mark = UnstableMarkIn(*log.Value)) {
      out.Marked = true;
      out.Line = *mark;
    }
  } catch (...) {
    // The flags are set before the line is copied, so an exception in between would leave a
    // half-filled answer; the caller gets a default one instead.
    out = cpufreq::CounterUnstableMark{};
  }
  return out;
}

cpufreq::TimeAdjustment ReadTimeAdjustment(Host& host) noexcept {
  cpufreq::TimeAdjustment out;
  try {
    const Readout<KernelTimeAdjustment> read = host.TimeAdjustment();
    if (!read.Value) {
      out.Unavailable = read.Reason;
      return out;
    }
    out.Available = true;
    out.Synchronized = read.Value->Synchronized;
    out.ScaledFrequencyPpm = read.Value->ScaledFrequencyPpm;
    out.TickMicroseconds = read.Value->TickMicroseconds;
    out.NominalTickMicroseconds = read.Value->NominalTickMicroseconds;
  } catch (...) {
    // Drops Available along with any figures already copied, so a partial adjustment is not
    // reported as available.
    out = cpufreq::TimeAdjustment{};
  }
  return out;
}

}  // namespace engine

namespace cpufreq {

// Builds a SystemHost for this call alone and leaves the work to the engine overload, which
// accepts any Host.
ClockContext ReadClockContext() noexcept {
  engine::SystemHost host;
  return engine::ReadClockContext(host);
}

CounterUnstableMark ReadCounterUnstableMark() noexcept {
  engine::SystemHost host;
  return engine::ReadCounterUnstableMark(host);
}

TimeAdjustment ReadTimeAdjustment() noexcept {
  engine::SystemHost host;
  return engine::ReadTimeAdjustment(host);
}

}  // namespace cpufreq
