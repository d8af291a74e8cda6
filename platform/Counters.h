#pragma once
// The machine's two counters: the processor's time-stamp counter and the operating system's
// high-resolution clock, offered in the shape the measurement code expects of them.

#include <cstdint>

namespace platform {

// One time-stamp counter reading as its two unsigned 32-bit halves.
struct CycleReading {
  std::uint32_t High = 0;
  std::uint32_t Low = 0;
};

// Reads the time-stamp counter (rdtsc). Unfenced, like the instruction itself.
CycleReading ReadTimeStampCounter();

// Ticks per second of the performance counter: on Linux CLOCK_MONOTONIC_RAW in nanoseconds, so
// 1e9; on Windows the system's QueryPerformanceFrequency (10 MHz on current systems).
// Returns false, and writes 0, when that clock is not available.
bool QueryPerformanceFrequency(std::int64_t& ticksPerSecond);

// The performance counter's current tick count (nanoseconds of CLOCK_MONOTONIC_RAW on Linux,
// QueryPerformanceCounter's ticks on Windows).
// Returns false, and writes 0, when the clock cannot be read.
bool QueryPerformanceCounter(std::int64_t& ticks);

}  // namespace platform
