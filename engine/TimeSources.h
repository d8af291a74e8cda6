#pragma once
// The three readings the clocks are built from: the counter, CLOCK_MONOTONIC and CLOCK_REALTIME.
// The process's clocks read the machine (SystemTimeSources); tests script all three.

#include <cstdint>

namespace engine {

class TimeSources {
 public:
  virtual ~TimeSources() = default;
  // The counter, fenced on both sides (see cpufreq::CounterClock::ReadFenced).
  virtual std::uint64_t Counter() = 0;
  // CLOCK_MONOTONIC and CLOCK_REALTIME in nanoseconds.
  virtual std::int64_t Monotonic() = 0;
  virtual std::int64_t Realtime() = 0;
};

class SystemTimeSources : public TimeSources {
 public:
  std::uint64_t Counter() override;
  std::int64_t Monotonic() override;
  std::int64_t Realtime() override;
};

// clock_gettime of CLOCK_MONOTONIC and CLOCK_REALTIME in nanoseconds, for the clocks' fallback.
std::int64_t MonotonicNanoseconds() noexcept;
std::int64_t RealtimeNanoseconds() noexcept;

}  // namespace engine
