#pragma once
// A clock that reads the processor's counter (see Read below) and converts cycle counts to
// nanoseconds and back with integer arithmetic alone, from a rate measured by MeasureRate or given
// by the caller.
//
// Accuracy of the conversions: each factor (nanoseconds per cycle, cycles per nanosecond) is the
// exact quotient for the rate given (the double's exact value) rounded to 64 fractional bits, and
// the product is rounded once. So CyclesToNanoseconds lies within one nanosecond of the exact
// value cycles * 1e9 / rate for every count a 64-bit counter can hold, and is the correctly
// rounded value unless the exact one lies within cycles * 2^-65 ns of a half (under 0.004 ns for
// a year of a 5 GHz counter). NanosecondsToCycles is the same with cycles and nanoseconds
// swapped. A result that does not fit in 64 bits saturates at 2^64 - 1 instead of wrapping:
// nanoseconds only for rates below 1 GHz past 584 years, cycles only for rates above 1 GHz past
// 584 years of nanoseconds. The rate's own uncertainty is a separate, far larger error: see
// UncertaintyNanoseconds.

#include <cstdint>
#include <optional>

#include "tscrate/Export.h"
#include "tscrate/Platform.h"
#include "tscrate/RateMeasurement.h"

#if !TSCRATE_X86_64 && !TSCRATE_AARCH64
#include <time.h>
#endif

namespace tscrate {

class TSCRATE_API CounterClock {
 public:
  // The rates a clock accepts, in Hz.
  static constexpr double kSlowestRateHz = 1.0e6;
  static constexpr double kFastestRateHz = 1.0e12;

  // A clock for a rate the caller gives, with that rate's uncertainty (0 when unknown). Empty when
  // the rate is not a finite number from kSlowestRateHz to kFastestRateHz or the uncertainty is
  // negative or not finite.
  static std::optional<CounterClock> FromRate(double rateHz, double uncertaintyHz = 0) noexcept;
  // A clock for a measured rate.
  static std::optional<CounterClock> FromRate(const Rate& measured) noexcept;

  // The counter each processor is read through, here and nowhere else:
  //  - x86-64: the time-stamp counter (rdtsc, rdtscp).
  //  - aarch64: the generic timer's virtual count, CNTVCT_EL0, whose rate the processor declares
  //    in CNTFRQ_EL0; the library still measures it against the clock, as it does the TSC.
  //  - any other processor: CLOCK_MONOTONIC_RAW in nanoseconds stands in for a counter.
#if TSCRATE_X86_64
  // The counter as it is now (rdtsc). The processor may read it a little before or after the
  // instructions around it; cheapest, for spans of many thousands of cycles.
  static std::uint64_t Read() noexcept {
    return __builtin_ia32_rdtsc();
  }

  // The counter read after every earlier instruction has finished and before any later one
  // starts (lfence; rdtsc; lfence): for short spans, where where the read falls matters.
  static std::uint64_t ReadFenced() noexcept {
    __builtin_ia32_lfence();
    const std::uint64_t count = __builtin_ia32_rdtsc();
    __builtin_ia32_lfence();
    return count;
  }

  // The counter read after every earlier instruction has finished (lfence; rdtsc), later ones
  // free to start before it: a reading taken after seeing another thread's store is later than
  // any reading that thread took before making the store. What a clock's now() needs across
  // threads, at less cost than ReadFenced.
  static std::uint64_t ReadAfterEarlier() noexcept {
    __builtin_ia32_lfence();
    return __builtin_ia32_rdtsc();
  }

  // Where Linux keeps the CPU's number in IA32_TSC_AUX, which rdtscp reads: its low 12 bits
  // (the node sits above).
  static constexpr unsigned int kCpuBitsOfTscAux = 0xfff;
#elif TSCRATE_AARCH64
  // The counter as it is now (mrs CNTVCT_EL0). The processor may read it a little before or
  // after the instructions around it.
  static std::uint64_t Read() noexcept {
    std::uint64_t count = 0;
    asm volatile("mrs %0, cntvct_el0" : "=r"(count));
    return count;
  }

  // The counter read after every earlier instruction has finished and before any later one
  // starts (isb; mrs CNTVCT_EL0; isb).
  static std::uint64_t ReadFenced() noexcept {
    std::uint64_t count = 0;
    asm volatile("isb\n\tmrs %0, cntvct_el0\n\tisb" : "=r"(count) : : "memory");
    return count;
  }

  // The counter read after every earlier instruction has finished: ReadFenced, whose second isb
  // costs little here.
  static std::uint64_t ReadAfterEarlier() noexcept {
    return ReadFenced();
  }
#else
  // CLOCK_MONOTONIC_RAW in nanoseconds, as the counter of a processor whose own the library
  // does not read: its rate is 1 GHz. 0 if the clock cannot be read.
  static std::uint64_t Read() noexcept {
    timespec now{};
    if (clock_gettime(CLOCK_MONOTONIC_RAW, &now) != 0) {
      return 0;
    }
    return static_cast<std::uint64_t>(now.tv_sec) * 1000000000U +
           static_cast<std::uint64_t>(now.tv_nsec);
  }

  // Read: the call into the kernel's clock orders it among the instructions around it.
  static std::uint64_t ReadFenced() noexcept {
    return Read();
  }
  static std::uint64_t ReadAfterEarlier() noexcept {
    return Read();
  }
#endif

  // ReadFenced, and in cpu the number of the CPU whose counter was read (-1 when the system does
  // not say). On x86-64, one instruction gives both (rdtscp; lfence) where the processor has
  // RDTSCP and IA32_TSC_AUX holds the kernel's number for the CPU (checked once: a hypervisor may
  // give its guest a number of its own there). Elsewhere, ReadFenced and then the kernel's getcpu,
  // so that a thread moved between the two goes unseen.
  static std::uint64_t ReadFencedWithCpu(int& cpu) noexcept;

  std::uint64_t CyclesToNanoseconds(std::uint64_t cycles) const noexcept;
  std::uint64_t NanosecondsToCycles(std::uint64_t nanoseconds) const noexcept;

  // Nanoseconds from one counter reading to a later one; a counter that wrapped between them
  // still gives the span.
  std::uint64_t ElapsedNanoseconds(std::uint64_t start, std::uint64_t end) const noexcept {
    return CyclesToNanoseconds(end - start);
  }

  // One standard error, in nanoseconds, that the rate's uncertainty puts on a span of this many
  // cycles.
  double UncertaintyNanoseconds(std::uint64_t cycles) const noexcept;

  double RateHz() const noexcept {
    return rateHz_;
  }
  double UncertaintyHz() const noexcept {
    return uncertaintyHz_;
  }

 private:
  CounterClock() = default;

  double rateHz_ = 0;
  double uncertaintyHz_ = 0;
  // Nanoseconds per cycle and cycles per nanosecond, each as a whole part and 64 fractional bits.
  std::uint64_t nanosecondsPerCycleWhole_ = 0;
  std::uint64_t nanosecondsPerCycleFraction_ = 0;
  std::uint64_t cyclesPerNanosecondWhole_ = 0;
  std::uint64_t cyclesPerNanosecondFraction_ = 0;
};

}  // namespace tscrate
