#include "tscrate/CounterClock.h"

#include <cmath>
#include <limits>

#include "engine/base/Units.h"
#include "engine/machine/Host.h"

namespace tscrate {

namespace {

using engine::kNanosecondsPerSecond;

__extension__ typedef unsigned __int128 Wide;

constexpr int kFractionBits = 64;

// A rate as the exact value of its double: Mantissa * 2^Exponent, Mantissa in [2^52, 2^53).
struct ExactRate {
  std::uint64_t Mantissa = 0;
  int Exponent = 0;
};

ExactRate Decompose(double rateHz) {
  int exponent = 0;
  const double fraction = std::frexp(rateHz, &exponent);  // in [0.5, 1)
  return ExactRate{static_cast<std::uint64_t>(std::ldexp(fraction, 53)), exponent - 53};
}

Wide RoundedQuotient(Wide numerator, Wide denominator) {
  return (numerator + denominator / 2) / denominator;
}

// value * (whole + fraction / 2^64), rounded to the nearest whole number. Both partial products
// are exact in 128 bits; the rounding happens once, in the fractional one.
std::uint64_t MultiplyFixed(std::uint64_t value, std::uint64_t whole, std::uint64_t fraction) {
  const Wide fractional = static_cast<Wide>(value) * fraction + (Wide{1} << (kFractionBits - 1));
  const Wide total = static_cast<Wide>(value) * whole + (fractional >> kFractionBits);
  constexpr std::uint64_t kLargest = std::numeric_limits<std::uint64_t>::max();
  return total > kLargest ? kLargest : static_cast<std::uint64_t>(total);
}

}  // namespace

std::optional<CounterClock> CounterClock::FromRate(double rateHz, double uncertaintyHz) noexcept {
  if (!std::isfinite(rateHz) || !(rateHz >= kSlowestRateHz && rateHz <= kFastestRateHz) ||
      !std::isfinite(uncertaintyHz) || !(uncertaintyHz >= 0)) {
    return std::nullopt;
  }
  // Within the accepted rates the exponent lies from -33 to -13, so both numerators stay below
  // 2^127: 1e9 * 2^97 for the slowest rate, 2^53 * 2^51 for the fastest.
  const ExactRate rate = Decompose(rateHz);
  const Wide nanosecondsPerCycle = RoundedQuotient(
      Wide{kNanosecondsPerSecond} << (kFractionBits - rate.Exponent), rate.Mantissa);
  const Wide cyclesPerNanosecond = RoundedQuotient(
      Wide{rate.Mantissa} << (kFractionBits + rate.Exponent), kNanosecondsPerSecond);

  CounterClock clock;
  clock.rateHz_ = rateHz;
  clock.uncertaintyHz_ = uncertaintyHz;
  clock.nanosecondsPerCycleWhole_ =
      static_cast<std::uint64_t>(nanosecondsPerCycle >> kFractionBits);
  clock.nanosecondsPerCycleFraction_ = static_cast<std::uint64_t>(nanosecondsPerCycle);
  clock.cyclesPerNanosecondWhole_ =
      static_cast<std::uint64_t>(cyclesPerNanosecond >> kFractionBits);
  clock.cyclesPerNanosecondFraction_ = static_cast<std::uint64_t>(cyclesPerNanosecond);
  return clock;
}

std::optional<CounterClock> CounterClock::FromRate(const Rate& measured) noexcept {
  return FromRate(measured.Hz, measured.UncertaintyHz);
}

std::uint64_t CounterClock::ReadFencedWithCpu(int& cpu) noexcept {
  return engine::TheMachine().ReadFencedCounterWithCpu(cpu);
}

std::uint64_t CounterClock::CyclesToNanoseconds(std::uint64_t cycles) const noexcept {
  return MultiplyFixed(cycles, nanosecondsPerCycleWhole_, nanosecondsPerCycleFraction_);
}

std::uint64_t CounterClock::NanosecondsToCycles(std::uint64_t nanoseconds) const noexcept {
  return MultiplyFixed(nanoseconds, cyclesPerNanosecondWhole_, cyclesPerNanosecondFraction_);
}

double CounterClock::UncertaintyNanoseconds(std::uint64_t cycles) const noexcept {
  // The span is cycles / rate seconds; its relative error is the rate's.
  const double nanoseconds =
      static_cast<double>(cycles) / rateHz_ * engine::kNanosecondsPerSecondReal;
  return nanoseconds * (uncertaintyHz_ / rateHz_);
}

}  // namespace tscrate
