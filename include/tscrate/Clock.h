#pragma once
// Three std::chrono clocks that read the processor's counter: tscrate::steady_clock on
// CLOCK_MONOTONIC's timeline, tscrate::relaxed_steady_clock on the same timeline without waiting
// for the instructions before its read, and tscrate::system_clock on CLOCK_REALTIME's. Each now()
// is a counter read and a conversion from parameters read without a lock; a background thread of
// the library re-anchors them to the system's clocks, so they follow its adjustments by changing
// their rate, never stepping back. When the counter cannot stand in for the system clock here
// (see ReadClockVerdict) they read clock_gettime instead.
//
// Ready at once: the first now() draws the clocks from the kernel's own conversion of the counter
// (under tsc exactly the kernel's line; where there is none, a short measurement) and starts the
// thread. See docs/library.md for the error and cost measured.

#include <chrono>
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "tscrate/Export.h"

namespace tscrate {

// CLOCK_MONOTONIC's timeline: a program can use it wherever it used std::chrono::steady_clock.
struct steady_clock {
  using duration = std::chrono::nanoseconds;
  using rep = duration::rep;
  using period = duration::period;
  using time_point = std::chrono::time_point<steady_clock>;
  static constexpr bool is_steady = true;

  // Never throws, never goes back, also across threads when the verdict is Trusted.
  TSCRATE_API static time_point now() noexcept;
};

// steady_clock's line at the cost of a plain counter read, for hot paths that time work on one
// thread. The counter is read without waiting for the instructions before it: readings on one
// thread never go back, but a reading taken just after another thread's, seen through memory, may
// come out earlier, by as far as the processor ran ahead of the instructions before the read (up
// to about a memory access, some tens of nanoseconds; not measured). Its time points are
// steady_clock's, so the two can be mixed on one thread. See docs/library.md for which
// to use when.
struct relaxed_steady_clock {
  using duration = steady_clock::duration;
  using rep = duration::rep;
  using period = duration::period;
  using time_point = steady_clock::time_point;
  static constexpr bool is_steady = true;

  TSCRATE_API static time_point now() noexcept;
};

// CLOCK_REALTIME's timeline; its time points are std::chrono::system_clock's, in nanoseconds.
// A setting of the system clock moves it at the next re-anchoring.
struct system_clock {
  using duration = std::chrono::nanoseconds;
  using rep = duration::rep;
  using period = duration::period;
  using time_point = std::chrono::time_point<std::chrono::system_clock, duration>;
  static constexpr bool is_steady = false;

  TSCRATE_API static time_point now() noexcept;

  static std::time_t to_time_t(const time_point& t) noexcept {
    return std::chrono::system_clock::to_time_t(
        std::chrono::time_point_cast<std::chrono::system_clock::duration>(t));
  }
  static time_point from_time_t(std::time_t t) noexcept {
    return time_point(std::chrono::system_clock::from_time_t(t).time_since_epoch());
  }
};

// One of the checks behind the verdict.
struct ClockCheck {
  std::string Key;  // "counter", "kernel_clock", "offsets", "rate"
  bool Passed = false;
  std::string Detail;  // what was found, in a sentence
};

// Whether the counter can stand in for the system clock here.
struct ClockVerdict {
  // The clocks read the counter. False: they read clock_gettime, and Checks says why.
  bool Trusted = false;
  // Every check has run. The counter's declaration and the kernel's clock are checked at the first
  // now(); the CPUs' offsets and the rate's agreement with the kernel's once the background has
  // measured them (about a second), or at the next RefineClock when the program drives it.
  bool Complete = false;
  std::vector<ClockCheck> Checks;  // in the order above; a check not yet run is missing
  // The counter's rate the clocks use now, in cycles per second of CLOCK_MONOTONIC, and where the
  // first figure came from: "vdso" (the kernel's own conversion, from the clock data its vDSO
  // reads, under tsc), "pvclock" (the hypervisor's page, under kvm-clock), "cntfrq" (aarch64's
  // declared rate) or "measured" (a short measurement, where the machine gives none of those).
  double RateHz = 0;
  std::string StartingRateSource;
  // Line minus CLOCK_MONOTONIC at the last re-anchoring, in nanoseconds.
  std::int64_t LastDriftNanoseconds = 0;
};

// The verdict as it stands; starts the clocks if nothing has yet. Never throws.
TSCRATE_API ClockVerdict ReadClockVerdict() noexcept;

// Who re-anchors the clocks.
enum class ClockRefinement {
  Background,  // the library's thread, started at the first now() (the default)
  Caller,      // the program, by calling RefineClock often (every 50 ms keeps them within ~50 ns)
  Off,         // nobody: the clocks run on at their last rate and drift from the system clock
};

// Chooses who re-anchors; stops the library's thread unless Background. Never throws.
TSCRATE_API void SetClockRefinement(ClockRefinement refinement) noexcept;

// One re-anchoring, and the checks not yet run (the CPUs' offsets take some milliseconds the
// first time). Never throws.
TSCRATE_API void RefineClock() noexcept;

}  // namespace tscrate
