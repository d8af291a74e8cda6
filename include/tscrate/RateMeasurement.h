#pragma once
// Measures the rate of the processor's time-stamp counter against the kernel's raw monotonic
// clock (CLOCK_MONOTONIC_RAW): the calling thread is held on the processor it runs on, the clock
// is read between two fenced counter reads over and over for the whole wait, brackets stretched
// by an interrupt are left out, and a least-squares line through the rest gives the rate and an
// uncertainty that also counts errors correlated from sample to sample.
//
// Accuracy: a wait of one second on an idle machine gives the rate to a few thousandths of a ppm
// (one standard error); the uncertainty shrinks roughly as the wait to the power -1.5. It says how
// well the rate is fixed against the kernel's clock, not how right that clock is.

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "tscrate/Export.h"

namespace tscrate {

// Why a measurement gave no rate. None means it did.
enum class MeasureError {
  None = 0,
  InvalidWait,         // the wait is not above zero, or longer than kLongestWait
  NoCounter,           // the processor has no time-stamp counter, or is not an x86 processor
  CannotPin,           // the thread could not be held on one processor
  ClockWentBackwards,  // the clock or the counter read earlier than the reading before it
  ClockStopped,        // the clock gave the same reading for millions of reads in a row
  TooBusy,             // too few undisturbed samples, or too few parts of the wait with any
  Failed,              // anything else (out of memory, a clock that cannot be read)
  InvalidArgument,     // another argument outside what the call accepts (a rate, a count)
  ThreadMoved,  // the thread, held on one processor, ran on another (its affinity was changed, or
                // the processor was taken offline): the counters of two processors were mixed
};

// A sentence that says what the error means, for a message to a user; static storage.
TSCRATE_API const char* Describe(MeasureError error) noexcept;

// The clock MeasureRate counts seconds of, as this system names it: "CLOCK_MONOTONIC_RAW" on
// Linux, "QueryPerformanceCounter" on Windows; static storage.
TSCRATE_API const char* ReferenceClock() noexcept;

struct Rate {
  double Hz = 0;             // counter cycles per second of CLOCK_MONOTONIC_RAW
  double UncertaintyHz = 0;  // one standard error of Hz
  std::int64_t SamplesUsed = 0;
  std::int64_t SamplesRejected = 0;  // brackets stretched by an interrupt, left out of the fit
  // The narrowest bracket (counter, clock, counter) of the wait in cycles: what one read of the
  // clock costs at best. Brackets wider than twice the narrowest at the start are rejected.
  double NarrowestBracketCycles = 0;
  // The processor whose counter was measured; -1 only when MeasureSettings::AllowUnpinned let
  // the measurement run on a thread that could not be held on one processor.
  int Cpu = -1;
  // The processors whose counters the measurement read, in ascending order: Cpu alone when it
  // was held on one; when it ran unpinned, every processor it ran on (more than one means their
  // counters were mixed). Empty when the system did not say.
  std::vector<int> CpusSeen;
};

struct RateResult {
  MeasureError Error = MeasureError::None;
  Rate Value;  // only when Error is None
  // When Error is not None: what went wrong in this measurement, as a sentence for a user (how
  // many samples were disturbed, for TooBusy); Describe(Error) where there is nothing to add.
  // Empty only when memory ran out.
  std::string Detail;

  bool Ok() const noexcept { return Error == MeasureError::None; }
  explicit operator bool() const noexcept { return Ok(); }
};

struct MeasureSettings {
  // Measure even when the thread cannot be held on one processor (a sandbox that forbids
  // changing the affinity), instead of failing with CannotPin. Such a thread may move between
  // processors during the wait and mix their counters, which is only safe when their counters
  // agree; the result then says Cpu -1, and CpusSeen which processors it ran on. A thread that
  // was held on one processor and still ran on another fails with ThreadMoved all the same.
  bool AllowUnpinned = false;
};

// The longest wait MeasureRate takes: a million seconds.
inline constexpr std::chrono::seconds kLongestWait{1000000};

// Measures for the wait given, blocking the calling thread that long. The thread's processor
// affinity is what it was before, on every way out. Never throws.
TSCRATE_API RateResult MeasureRate(std::chrono::nanoseconds wait,
                                   const MeasureSettings& settings = MeasureSettings{}) noexcept;

}  // namespace tscrate
