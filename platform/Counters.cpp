#include "platform/Counters.h"

#include "tscrate/CounterClock.h"
#include "tscrate/Platform.h"

#if TSCRATE_WINDOWS
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
// winnt.h names its own rdtsc macro after the function below.
#undef ReadTimeStampCounter
#else
#include <time.h>
#endif

#if !TSCRATE_X86_64
#error "The time-stamp counter is read with rdtsc: build on an x86-64 processor."
#endif

namespace platform {

// The library's own unfenced read of the counter (rdtsc).
CycleReading ReadTimeStampCounter() {
  const std::uint64_t count = tscrate::CounterClock::Read();
  return CycleReading{static_cast<std::uint32_t>(count >> 32), static_cast<std::uint32_t>(count)};
}

#if TSCRATE_WINDOWS

// The system's own performance counter. Its rate is fixed at boot and the calls cannot fail on
// any Windows this program runs on; a refusal would still be reported as on Linux.
bool QueryPerformanceFrequency(std::int64_t& ticksPerSecond) {
  LARGE_INTEGER frequency{};
  if (::QueryPerformanceFrequency(&frequency) == 0 || frequency.QuadPart <= 0) {
    ticksPerSecond = 0;
    return false;
  }
  ticksPerSecond = frequency.QuadPart;
  return true;
}

namespace {

bool ReadSystemPerformanceCounter(std::int64_t& ticks) {
  LARGE_INTEGER now{};
  if (::QueryPerformanceCounter(&now) == 0) {
    ticks = 0;
    return false;
  }
  ticks = now.QuadPart;
  return true;
}

}  // namespace

#else

namespace {
constexpr std::int64_t kNanosecondsPerSecond = 1000000000;
}  // namespace

bool QueryPerformanceFrequency(std::int64_t& ticksPerSecond) {
  timespec resolution{};
  if (clock_getres(CLOCK_MONOTONIC_RAW, &resolution) != 0) {
    ticksPerSecond = 0;
    return false;
  }
  ticksPerSecond = kNanosecondsPerSecond;
  return true;
}

namespace {

bool ReadSystemPerformanceCounter(std::int64_t& ticks) {
  timespec now{};
  if (clock_gettime(CLOCK_MONOTONIC_RAW, &now) != 0) {
    ticks = 0;
    return false;
  }
  ticks = static_cast<std::int64_t>(now.tv_sec) * kNanosecondsPerSecond + now.tv_nsec;
  return true;
}

}  // namespace

#endif

// The system's read costs far more the first time after a long wait than when it was read a moment
// before (on a tsc guest 300 to 6000 cycles against 90: the clock's data were rewritten, or left
// the caches, in the meantime), and most of that comes before the clock takes its reading. In a
// bracket of counter reads around the call, a read after a busy wait would then sit late in its
// bracket, and a wait measured from a warm read to it come out too long. So the call reads the
// clock twice and keeps the second, warm reading, and then lasts as long again as the first read
// took: the kept reading sits at the same place in the call, a moment past its middle, whether the
// clock was warm or not.
bool QueryPerformanceCounter(std::int64_t& ticks) {
  const std::uint64_t called = tscrate::CounterClock::ReadFenced();
  std::int64_t warming = 0;
  ReadSystemPerformanceCounter(warming);
  const std::uint64_t warmed = tscrate::CounterClock::ReadFenced();
  const bool read = ReadSystemPerformanceCounter(ticks);
  const std::uint64_t readBy = tscrate::CounterClock::ReadFenced();
  while (tscrate::CounterClock::ReadFenced() - readBy < warmed - called) {
  }
  return read;
}

}  // namespace platform
