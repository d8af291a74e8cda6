#pragma once
// Every CPU's counter: its rate measured on that CPU, and how far it runs ahead of another CPU's.
// Each CPU has its own time-stamp counter; on most machines they run at one rate from one
// origin, and these calls are how to check that.

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "tscrate/Export.h"
#include "tscrate/RateMeasurement.h"

namespace tscrate {

// The CPUs the calling thread may run on, in ascending order; empty when they cannot be read.
// Never throws.
TSCRATE_API std::vector<int> AllowedCpus() noexcept;

// The CPUs the machine has (the kernel's "present" list, online or not) and those of them the
// kernel runs now ("online"), in ascending order; empty when they cannot be read. A CPU present
// but not online can be neither measured nor used until it is brought back. Never throw.
TSCRATE_API std::vector<int> PresentCpus() noexcept;
TSCRATE_API std::vector<int> OnlineCpus() noexcept;

// MeasureRate with the calling thread moved to cpu first and held there: the rate of that CPU's
// counter. CannotPin, naming the CPU, when the thread cannot be moved there; ThreadMoved, naming
// the CPUs, when it ran on another during the wait (its affinity was changed, or the CPU was
// taken offline). The thread's affinity is what it was before, on every way out. Never throws.
TSCRATE_API RateResult MeasureRateOn(int cpu, std::chrono::nanoseconds wait) noexcept;

// Round trips for one pair of CPUs in MeasureOffset. Each costs about a microsecond; the tightest
// bounds come from the few trips that ran undisturbed, so many are taken.
inline constexpr int kOffsetRoundTrips = 20000;

// offset = the second CPU's counter - the first CPU's counter at one moment, in cycles, bounded
// from round trips of a message between a thread on each CPU: each trip says
//   SentFirst < SeenSecond - offset < AnsweredFirst,
// and the tightest bounds are the largest lower and the smallest upper bound over all trips.
struct OffsetBounds {
  std::int64_t LowerCycles = 0;
  std::int64_t UpperCycles = 0;
  // Bounds that cross (LowerCycles above UpperCycles) mean that the counters moved against each
  // other during the exchange.
  std::int64_t FastestRoundTripCycles = 0;  // the shortest trip, in the first CPU's cycles
  int RoundTrips = 0;
};

struct OffsetResult {
  MeasureError Error = MeasureError::None;
  OffsetBounds Value;  // only when Error is None
  std::string Detail;  // as RateResult::Detail

  bool Ok() const noexcept { return Error == MeasureError::None; }
  explicit operator bool() const noexcept { return Ok(); }
};

// Exchanges roundTrips messages (at least 1) between a thread on first and one on second.
// CannotPin, naming the CPU, when a thread cannot be held on its CPU; ThreadMoved, naming the
// CPUs, when a thread held on its CPU ran on another during the exchange; Failed, "cannot start a
// thread: " and the system's reason, when the second CPU's thread cannot start (the process's
// limit of threads or of memory); InvalidArgument for a count below 1. The calling thread's
// affinity is what it was before, on every way out. Never throws.
TSCRATE_API OffsetResult MeasureOffset(int first, int second,
                                       int roundTrips = kOffsetRoundTrips) noexcept;

}  // namespace tscrate
