// ReadClockContext, ReadKernelLog, ReadCounterUnstableMark and ReadTimeAdjustment: what the
// machine says about the clocks a measurement depends on.

#include "tscrate/ClockContext.h"

#include "engine/base/FailureBoundary.h"
#include "engine/kernel/BootLog.h"
#include "engine/kernel/ClockFiles.h"
#include "engine/machine/Host.h"

namespace tscrate {

// The clock files give the base answer; the processor's declarations then overwrite two fields,
// and the host's facts may replace the clock source. If any step throws, the caller gets a
// value-initialised context, not a half-filled one.
ClockContext ReadClockContext() noexcept {
  return engine::NothingWhenThrown([] {
    engine::Host& host = engine::TheMachine();
    ClockContext context = engine::ReadClockFiles(host);
    const engine::CpuDeclarations declared = engine::ReadCpuDeclarations(host);
    // Must be set before the branch below, which copies InvariantCounter into ClockFollowsCounter.
    context.InvariantCounter = declared.InvariantCounter;
    context.Hypervisor = declared.Hypervisor;
    if (const engine::SystemFacts facts = host.Facts(); !facts.ClockSourcesListed) {
      // The system's clock is the reference clock (Windows' performance counter, which Microsoft
      // documents as based on the time-stamp counter where the processor declares it invariant).
      context.ClockSource = facts.ReferenceClock;
      context.ClockFollowsCounter = context.InvariantCounter;
      context.ClockSourcesListed = false;
    }
    return context;
  });
}

KernelLog ReadKernelLog() noexcept {
  return engine::NothingWhenThrown([] {
    const engine::Readout<std::string> read = engine::TheMachine().KernelLog();
    KernelLog log;
    // Read tells a log that was read but is empty from one that could not be read: Text is empty
    // in both cases.
    log.Read = read.Value.has_value();
    log.Text = read.Value.value_or("");
    log.Unavailable = read.Reason;
    return log;
  });
}

// Three outcomes: LogRead false with the reason, LogRead true with no mark found, or both LogRead
// and Marked true with the marking line in Line.
CounterUnstableMark ReadCounterUnstableMark(const KernelLog& log) noexcept {
  return engine::NothingWhenThrown([&log] {
    CounterUnstableMark out;
    if (!log.Read) {
      out.LogUnavailable = log.Unavailable;
      return out;
    }
    out.LogRead = true;
    if (const auto mark = engine::UnstableMarkIn(log.Text)) {
      out.Marked = true;
      out.Line = *mark;
    }
    return out;
  });
}

// Fetches the log afresh on each call. A caller that also passes the log to ReadRateSources can
// read it once and use the overload above.
CounterUnstableMark ReadCounterUnstableMark() noexcept {
  return ReadCounterUnstableMark(ReadKernelLog());
}

TimeAdjustment ReadTimeAdjustment() noexcept {
  return engine::NothingWhenThrown([] {
    TimeAdjustment out;
    const engine::Readout<engine::KernelTimeAdjustment> read =
        engine::TheMachine().TimeAdjustment();
    // Returning here leaves Available false and the figures at their defaults, and keeps the code
    // below from dereferencing an empty optional.
    if (!read.Value) {
      out.Unavailable = read.Reason;
      return out;
    }
    out.Available = true;
    out.Synchronized = read.Value->Synchronized;
    out.ScaledFrequencyPpm = read.Value->ScaledFrequencyPpm;
    out.TickMicroseconds = read.Value->TickMicroseconds;
    out.NominalTickMicroseconds = read.Value->NominalTickMicroseconds;
    return out;
  });
}

}  // namespace tscrate
