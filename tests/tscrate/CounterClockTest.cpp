#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

#include "tscrate/CounterClock.h"

namespace {

using tscrate::CounterClock;
__extension__ typedef unsigned __int128 Wide;

constexpr std::uint64_t kLargest = std::numeric_limits<std::uint64_t>::max();
constexpr Wide kOne = 1;

// The rates: the slowest and fastest accepted (1 MHz and 1 THz, as the docs give them), 1 GHz and
// the doubles on either side of it, a rate of a real KVM guest with its fraction, common counter
// rates, and a rate with all 53 bits set.
const double kRates[] = {
    1.0e6,
    25.0e6,
    std::nextafter(1.0e9, 0.0),
    1.0e9,
    std::nextafter(1.0e9, 2.0e9),
    2096027000.49,
    2.4e9,
    3.0e9 + 0.123,
    4.7e9,
    std::ldexp(std::ldexp(1.0, 53) - 1, -21),  // about 4.29 GHz, every mantissa bit set
    1.0e12,
};

// The spans: none, one, a second and a year at each rate, powers of two around the double's and
// the 32- and 63-bit limits, and the largest a 64-bit counter holds.
std::vector<std::uint64_t> Spans(double rateHz) {
  const auto second = static_cast<std::uint64_t>(rateHz);
  // A year of the fastest rate is more than 64 bits hold; it stops just below.
  const auto year = static_cast<std::uint64_t>(std::min(rateHz * 365.25 * 86400.0, 1.8e19));
  return {0,
          1,
          2,
          3,
          999,
          second - 1,
          second,
          year,
          year + 1,
          std::uint64_t{1} << 32,
          (std::uint64_t{1} << 53) + 1,
          std::uint64_t{1} << 63,
          (std::uint64_t{1} << 63) + 12345,
          kLargest - 1,
          kLargest};
}

// rate = mantissa * 2^exponent, mantissa in [2^52, 2^53): the exact value of the double.
struct ExactRate {
  Wide mantissa;
  int shift;  // -exponent, positive for every accepted rate
};

ExactRate Exact(double rateHz) {
  int exponent = 0;
  const double fraction = std::frexp(rateHz, &exponent);
  return {static_cast<Wide>(std::ldexp(fraction, 53)), 53 - exponent};
}

// Checks a conversion's result against the exact quotient numerator / denominator: it must be the
// quotient with an error of at most 1/2 + count * 2^-65, or 2^64 - 1 when the quotient does not
// fit in 64 bits.
void ExpectWithinStatedError(std::uint64_t result, Wide numerator, Wide denominator,
                             std::uint64_t count, const char* what, double rateHz) {
  const Wide floor = numerator / denominator;
  if (floor > kLargest) {
    EXPECT_EQ(result, kLargest) << what << " saturates, rate " << rateHz << " count " << count;
    return;
  }
  const Wide scaled = static_cast<Wide>(result) * denominator;
  const Wide distance = scaled > numerator ? scaled - numerator : numerator - scaled;
  // distance / denominator <= 1/2 + count / 2^65, multiplied out by 2^65 * denominator.
  EXPECT_LE(distance << 65, denominator * ((kOne << 64) + count))
      << what << ", rate " << std::hexfloat << rateHz << std::defaultfloat << " count " << count
      << " result " << result << " exact about "
      << static_cast<double>(numerator) / static_cast<double>(denominator);
}

TEST(CounterClock, CyclesToNanosecondsAgreesWithExactArithmeticOverEverySpan) {
  for (const double rate : kRates) {
    const std::optional<CounterClock> clock = CounterClock::FromRate(rate);
    ASSERT_TRUE(clock.has_value()) << rate;
    const ExactRate exact = Exact(rate);
    for (const std::uint64_t cycles : Spans(rate)) {
      // ns = cycles * 1e9 / (mantissa * 2^-shift) = cycles * 1e9 * 2^shift / mantissa;
      // below 2^64 * 2^30 * 2^33 = 2^127 for the slowest rate.
      const Wide numerator = (static_cast<Wide>(cycles) * 1000000000U) << exact.shift;
      ExpectWithinStatedError(clock->CyclesToNanoseconds(cycles), numerator, exact.mantissa, cycles,
                              "cycles to ns", rate);
    }
  }
}

TEST(CounterClock, NanosecondsToCyclesAgreesWithExactArithmeticOverEverySpan) {
  for (const double rate : kRates) {
    const std::optional<CounterClock> clock = CounterClock::FromRate(rate);
    ASSERT_TRUE(clock.has_value()) << rate;
    const ExactRate exact = Exact(rate);
    for (const std::uint64_t nanoseconds : Spans(rate)) {
      // cycles = ns * mantissa * 2^-shift / 1e9; the denominator is below 2^30 * 2^33.
      const Wide numerator = static_cast<Wide>(nanoseconds) * exact.mantissa;
      const Wide denominator = Wide{1000000000U} << exact.shift;
      ExpectWithinStatedError(clock->NanosecondsToCycles(nanoseconds), numerator, denominator,
                              nanoseconds, "ns to cycles", rate);
    }
  }
}

TEST(CounterClock, YearLongSpansAtCommonRatesAreRoundedToTheNearestNanosecond) {
  // The factor's error over a year of a 5 GHz counter is below 0.004 ns, so these land exactly.
  struct Case {
    double rateHz;
    std::uint64_t cycles;
    std::uint64_t nanoseconds;
  };
  for (const Case& c : {
           Case{3.0e9, 94670856000000000, 31556952000000000},  // a mean Gregorian year
           Case{3.0e9, 94670856000000001, 31556952000000000},  // a third of a ns more: down
           Case{3.0e9, 94670856000000002, 31556952000000001},  // two thirds: up
           Case{2.5e9, 5, 2},                                  // exactly 2 ns
           Case{4.0e9, 6, 2},                                  // 1.5 ns: the half goes up
       }) {
    const std::optional<CounterClock> clock = CounterClock::FromRate(c.rateHz);
    ASSERT_TRUE(clock.has_value());
    EXPECT_EQ(clock->CyclesToNanoseconds(c.cycles), c.nanoseconds) << c.rateHz << " " << c.cycles;
  }
}

TEST(CounterClock, RefusesRatesItCannotConvertExactly) {
  struct Case {
    double rateHz;
    double uncertaintyHz;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  for (const Case& c : {Case{0, 0}, Case{-3.0e9, 0}, Case{nan, 0}, Case{inf, 0},
                        Case{std::nextafter(1.0e6, 0.0), 0}, Case{std::nextafter(1.0e12, inf), 0},
                        Case{3.0e9, -1}, Case{3.0e9, nan}, Case{3.0e9, inf}}) {
    EXPECT_FALSE(CounterClock::FromRate(c.rateHz, c.uncertaintyHz).has_value())
        << c.rateHz << " +- " << c.uncertaintyHz;
  }
}

TEST(CounterClock, ElapsedSpansACounterThatWrapped) {
  const std::optional<CounterClock> clock = CounterClock::FromRate(1.0e9);
  ASSERT_TRUE(clock.has_value());
  EXPECT_EQ(clock->ElapsedNanoseconds(kLargest - 999, 500), 1500U);
}

TEST(CounterClock, UncertaintyOfASpanIsTheRatesRelativeUncertainty) {
  tscrate::Rate measured;
  measured.Hz = 2.0e9;
  measured.UncertaintyHz = 2000.0;  // 1 ppm
  const std::optional<CounterClock> clock = CounterClock::FromRate(measured);
  ASSERT_TRUE(clock.has_value());
  EXPECT_EQ(clock->RateHz(), 2.0e9);
  EXPECT_EQ(clock->UncertaintyHz(), 2000.0);
  EXPECT_NEAR(clock->UncertaintyNanoseconds(2000000000), 1000.0, 1.0e-6);  // 1 ppm of a second
}

}  // namespace
