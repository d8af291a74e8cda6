// Times a loop with the counter: measures the counter's rate, builds a clock from it, and prints
// the loop's time with the uncertainty the rate puts on it; then times it again with
// tscrate::steady_clock, a std::chrono clock, and its laps with tscrate::relaxed_steady_clock.
// Built by both examples beside it.

#include <tscrate/tscrate.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <ctime>

int main() {
  using namespace std::chrono_literals;
  std::printf("libtscrate %s\n", tscrate::LibraryVersionText());

  const tscrate::RateResult measured = tscrate::MeasureRate(250ms);
  if (!measured) {
    std::fprintf(stderr, "The counter's rate could not be measured: %s\n", measured.Detail.c_str());
    return 1;
  }
  const std::optional<tscrate::CounterClock> clock =
      tscrate::CounterClock::FromRate(measured.Value);
  if (!clock) {
    std::fprintf(stderr, "The measured rate %.3f Hz is outside what a clock accepts\n",
                 measured.Value.Hz);
    return 1;
  }
  std::printf("counter rate %.3f Hz +- %.3f Hz on CPU %d (%lld samples, %lld left out)\n",
              measured.Value.Hz, measured.Value.UncertaintyHz, measured.Value.Cpu,
              static_cast<long long>(measured.Value.SamplesUsed),
              static_cast<long long>(measured.Value.SamplesRejected));

  // A sum the compiler must carry out: every step reads and writes a volatile.
  volatile std::uint64_t sum = 0;
  const std::uint64_t start = tscrate::CounterClock::ReadFenced();
  for (std::uint64_t i = 0; i < 10000000; ++i) {
    sum = sum + i;
  }
  const std::uint64_t end = tscrate::CounterClock::ReadFenced();

  const std::uint64_t cycles = end - start;
  // The rate's uncertainty is the span's; the conversion itself adds less than a nanosecond.
  std::printf("10000000 additions: %llu cycles = %llu ns +- %.2g ns\n",
              static_cast<unsigned long long>(cycles),
              static_cast<unsigned long long>(clock->ElapsedNanoseconds(start, end)),
              clock->UncertaintyNanoseconds(cycles));

  // The same loop timed with the library's std::chrono clock, and a wall-clock time stamp.
  const tscrate::steady_clock::time_point loopStart = tscrate::steady_clock::now();
  for (std::uint64_t i = 0; i < 10000000; ++i) {
    sum = sum + i;
  }
  const std::chrono::nanoseconds loop = tscrate::steady_clock::now() - loopStart;
  const std::time_t wall = tscrate::system_clock::to_time_t(tscrate::system_clock::now());
  const tscrate::ClockVerdict verdict = tscrate::ReadClockVerdict();
  std::printf("again by tscrate::steady_clock: %lld ns (%s), at %s",
              static_cast<long long>(loop.count()),
              verdict.Trusted ? "from the counter" : "from clock_gettime", std::ctime(&wall));

  // Laps of a hot loop on one thread: relaxed_steady_clock gives steady_clock's time at the cost
  // of a plain counter read.
  std::chrono::nanoseconds shortest = std::chrono::nanoseconds::max();
  tscrate::steady_clock::time_point lapStart = tscrate::relaxed_steady_clock::now();
  for (int lap = 0; lap < 1000; ++lap) {
    for (std::uint64_t i = 0; i < 1000; ++i) {
      sum = sum + i;
    }
    const tscrate::steady_clock::time_point lapEnd = tscrate::relaxed_steady_clock::now();
    shortest = std::min<std::chrono::nanoseconds>(shortest, lapEnd - lapStart);
    lapStart = lapEnd;
  }
  std::printf(
      "shortest of 1000 laps of 1000 additions, by tscrate::relaxed_steady_clock: %lld ns\n",
      static_cast<long long>(shortest.count()));
  return std::fflush(stdout) == 0 ? 0 : 1;
}
