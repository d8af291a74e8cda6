#pragma once
// The counter's rate measured more tightly than one bracketed read at each end of a wait can:
// fenced counter reads, the thread held on one processor, many samples through the wait each
// taken as the narrowest of several brackets, a least-squares line through them, and disturbed
// samples left out and counted.

#include <cstdint>

#include "platform/PreciseCounters.h"

namespace timebase {

struct PreciseResult {
  long double FrequencyHz = 0;  // counter cycles per second of CLOCK_MONOTONIC_RAW
  // One standard error of the fitted rate, in Hz, from the scatter of the samples about the
  // line. It says how well the line is fixed, not how right the clock is.
  long double UncertaintyHz = 0;
  int SamplesUsed = 0;
  int SamplesRejected = 0;  // samples whose narrowest bracket was still too wide
  long double NarrowestBracketCycles = 0;
  int PinnedCpu = -1;  // the processor the measurement ran on, -1 when it could not be pinned
};

// Samples spread evenly over the wait, the first at its start and the last at its end. More
// samples narrow the fitted line; each costs well under a microsecond.
inline constexpr int kSampleCount = 64;
// Clock reads bracketed by two counter reads, taken back to back for one sample. The narrowest
// is kept: a wide bracket means the thread was interrupted or stalled between the reads.
inline constexpr int kBracketsPerSample = 8;

// The longest wait a precise measurement takes, in seconds: its fit sums stay exact up to here.
inline constexpr long double kLongestPreciseWaitSeconds = 1.0e6L;

// Measures over waitSeconds of the clock (above 0, at most kLongestPreciseWaitSeconds). Throws
// platform::Error when fewer than three samples survive the rejection, and the arithmetic errors of
// the checked operations when the clock does not advance over the wait. The thread's affinity is
// restored in every case.
PreciseResult MeasurePreciseFrequency(platform::PreciseCounters& counters, long double waitSeconds);

}  // namespace timebase
