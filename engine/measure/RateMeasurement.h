#pragma once
// The counter's rate measured more tightly than one bracketed read at each end of a wait can:
// fenced counter reads, the thread held on one processor, the clock read between two counter
// reads over and over for the whole wait, every such bracket a sample unless it is much wider
// than the narrowest, and a least-squares line through the samples, fitted as they come.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/machine/Host.h"

namespace engine {

struct MeasuredRate {
  long double FrequencyHz = 0;  // counter cycles per second of the reference clock
  // One standard error of the fitted rate, in Hz: jackknifed over parts of the wait (see
  // StreamingLineFit.h), so errors correlated from sample to sample are in it. It says how well
  // the line is fixed, not how right the clock is.
  long double UncertaintyHz = 0;
  std::int64_t SamplesUsed = 0;
  std::int64_t SamplesRejected = 0;        // brackets wider than the gate, left out of the fit
  long double NarrowestBracketCycles = 0;  // of all brackets taken
  long double GateCycles = 0;  // the widest bracket kept: a multiple of the first pass's narrowest
  int PinnedCpu = -1;  // the processor the measurement ran on, -1 when it could not be pinned
  // The processors whose counters were read, ascending: PinnedCpu alone when pinned.
  std::vector<int> CpusSeen;
};

// Brackets of the first pass, at the start of the wait, whose narrowest sets the gate. They are
// kept (in a fixed array) and fitted like the rest once the gate is known.
inline constexpr int kFirstPassBrackets = 256;
// A bracket wider than this many times the first pass's narrowest was interrupted or stalled
// between its reads, and where in it the clock was read is unknown; it is left out and counted.
inline constexpr long double kGateWidthFactor = 2.0L;
// A clock that gives the same reading for this many brackets in a row has stopped.
inline constexpr std::int64_t kStoppedClockBrackets = std::int64_t{1} << 22;

// What ClockStopped says of the reference clock named clock (SystemFacts::ReferenceClock).
std::string ClockStoppedSentence(const std::string& clock);

// The longest wait a precise measurement takes, in seconds.
inline constexpr long double kLongestPreciseWaitSeconds = 1.0e6L;

// Measures over waitSeconds of the clock (above 0, at most kLongestPreciseWaitSeconds), using
// memory that does not depend on the wait, with the thread held on the CPU it runs on. Throws
// MeasureFailure with its reason: InvalidWait, CannotPin (unless allowUnpinned: the measurement
// then runs where the thread is, PinnedCpu is -1 and CpusSeen says where it ran), ThreadMoved,
// naming the CPUs, when a counter read of the held thread was taken on another CPU,
// ClockWentBackwards, ClockStopped, TooBusy when fewer than three samples or too few time blocks
// of the wait survive the gate, Failed when the clock cannot be read; and the checked arithmetic's
// FloatError when the kept samples have no spread in time. The thread's affinity is restored in
// every case.
MeasuredRate MeasureRate(Host& host, long double waitSeconds, bool allowUnpinned = false);

}  // namespace engine
