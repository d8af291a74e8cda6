// The kernel's clock data read from a page laid out as kernels lay it out: each known layout
// found where it is and refused where it is not, the line's arithmetic as the kernel's, and a
// reading taken only when the clock itself agrees with it.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <ostream>
#include <vector>

#include "engine/kernel/VdsoClockData.h"

namespace {

using engine::VdsoClockLayout;

// Values this machine's kernel published under tsc (a 2445.41 MHz counter): mult 6860691, shift
// 24, CLOCK_MONOTONIC's base 313 s and a shifted fraction.
constexpr std::uint64_t kCycleLast = 766912147585;
constexpr std::uint32_t kMult = 6860691;
constexpr std::uint32_t kShift = 24;
constexpr std::uint64_t kSeconds = 313;
constexpr std::uint64_t kShiftedNanoseconds = 8774234459238496;

// A page with one clock record written in layout's way.
struct Page {
  alignas(64) unsigned char Bytes[512] = {};

  template <typename T>
  void Put(std::size_t at, T value) {
    std::memcpy(Bytes + at, &value, sizeof value);
  }
  std::uint32_t& Sequence(const VdsoClockLayout& layout) {
    return *reinterpret_cast<std::uint32_t*>(Bytes + layout.Offset);
  }

  explicit Page(const VdsoClockLayout& layout, std::uint64_t mask = ~std::uint64_t{0},
                std::uint32_t mult = kMult, std::uint32_t shift = kShift) {
    const std::size_t at = layout.Offset;
    Put<std::uint32_t>(at, 4);      // sequence
    Put<std::uint32_t>(at + 4, 1);  // clock mode
    Put<std::uint64_t>(at + 8, kCycleLast);
    std::size_t fields = at + 16;
    if (layout.MaxCycles) {
      Put<std::uint64_t>(fields, 0x233fca61329);
      fields += 8;
    }
    Put<std::uint64_t>(fields, mask);
    Put<std::uint32_t>(fields + 8, mult);
    Put<std::uint32_t>(fields + 12, shift);
    // CLOCK_REALTIME's base first, then CLOCK_MONOTONIC's.
    Put<std::uint64_t>(fields + 16, 1797551313);
    Put<std::uint64_t>(fields + 24, 6142468971982944);
    Put<std::uint64_t>(fields + 32, kSeconds);
    Put<std::uint64_t>(fields + 40, kShiftedNanoseconds);
  }
};

// CLOCK_MONOTONIC at the record's cycle_last, as the kernel computes it.
constexpr std::int64_t kMonotonicAtCycleLast =
    static_cast<std::int64_t>(kSeconds) * 1000000000 +
    static_cast<std::int64_t>(kShiftedNanoseconds >> kShift);

TEST(VdsoClockData, EachLayoutIsFoundWhereItIsAndNowhereElse) {
  for (const VdsoClockLayout& written : engine::kVdsoClockLayouts) {
    Page page(written);
    for (const VdsoClockLayout& tried : engine::kVdsoClockLayouts) {
      const bool same = tried.Offset == written.Offset && tried.MaxCycles == written.MaxCycles;
      SCOPED_TRACE(testing::Message() << "written at " << written.Offset << "/" << written.MaxCycles
                                      << ", tried at " << tried.Offset << "/" << tried.MaxCycles);
      EXPECT_EQ(engine::VdsoLayoutPlausible(page.Bytes, tried, kMonotonicAtCycleLast + 5000000),
                same);
    }
    const auto line = engine::ReadVdsoClockLine(page.Bytes, written);
    ASSERT_TRUE(line);
    EXPECT_EQ(line->Mult, kMult);
    EXPECT_EQ(line->Shift, kShift);
    EXPECT_EQ(engine::VdsoMonotonicNanoseconds(*line, kCycleLast), kMonotonicAtCycleLast);
    EXPECT_EQ(engine::VdsoClockModeWord(page.Bytes, written),
              reinterpret_cast<const std::uint32_t*>(page.Bytes + written.Offset + 4));
  }
}

TEST(VdsoClockData, TheLinesArithmeticIsTheKernels) {
  const Page page(engine::kVdsoClockLayouts[0]);
  const auto line = engine::ReadVdsoClockLine(page.Bytes, engine::kVdsoClockLayouts[0]);
  ASSERT_TRUE(line);
  // The kernel's own sum, rounded down: ((delta * mult) + shifted base) >> shift.
  for (const std::uint64_t delta :
       {std::uint64_t{1}, std::uint64_t{2445412}, std::uint64_t{1} << 33}) {
    __extension__ typedef unsigned __int128 Wide;
    const Wide shifted = static_cast<Wide>(delta) * kMult + kShiftedNanoseconds;
    EXPECT_EQ(engine::VdsoMonotonicNanoseconds(*line, kCycleLast + delta),
              static_cast<std::int64_t>(kSeconds) * 1000000000 +
                  static_cast<std::int64_t>(shifted >> kShift));
  }
  // A counter a little behind cycle_last (read on a CPU whose counter lags) counts back from it.
  EXPECT_LT(engine::VdsoMonotonicNanoseconds(*line, kCycleLast - 2445),
            engine::VdsoMonotonicNanoseconds(*line, kCycleLast));
  EXPECT_NEAR(static_cast<double>(engine::VdsoMonotonicNanoseconds(*line, kCycleLast - 2445) -
                                  kMonotonicAtCycleLast),
              -1000, 1);
  EXPECT_NEAR(static_cast<double>(engine::VdsoRateHz(*line)), 2445411985.47, 0.01);
}

struct RefusedCase {
  const char* What;
  std::uint64_t Mask;
  std::uint32_t Mult;
  std::uint32_t Shift;
};

class VdsoClockDataRefuses : public testing::TestWithParam<RefusedCase> {};

TEST_P(VdsoClockDataRefuses, WhatCannotBeALine) {
  const RefusedCase& c = GetParam();
  const Page page(engine::kVdsoClockLayouts[0], c.Mask, c.Mult, c.Shift);
  EXPECT_FALSE(engine::ReadVdsoClockLine(page.Bytes, engine::kVdsoClockLayouts[0]));
  EXPECT_FALSE(
      engine::VdsoLayoutPlausible(page.Bytes, engine::kVdsoClockLayouts[0], kMonotonicAtCycleLast));
}

void PrintTo(const RefusedCase& c, std::ostream* out) {
  *out << c.What;
}

INSTANTIATE_TEST_SUITE_P(
    Fields, VdsoClockDataRefuses,
    testing::Values(RefusedCase{"no multiplier", ~0ull, 0, kShift},
                    RefusedCase{"a shift of 64", ~0ull, kMult, 64},
                    RefusedCase{"a mask that is not 2^n - 1", 0xff00ff00ull, kMult, kShift},
                    RefusedCase{"a mask of 16 bits", 0xffffull, kMult, kShift}));

TEST(VdsoClockData, SecondsFarFromTheClocksAreNotTheClock) {
  const Page page(engine::kVdsoClockLayouts[0]);
  const VdsoClockLayout& layout = engine::kVdsoClockLayouts[0];
  EXPECT_TRUE(engine::VdsoLayoutPlausible(page.Bytes, layout, kMonotonicAtCycleLast));
  EXPECT_TRUE(engine::VdsoLayoutPlausible(page.Bytes, layout, kMonotonicAtCycleLast + 59000000000));
  EXPECT_FALSE(
      engine::VdsoLayoutPlausible(page.Bytes, layout, kMonotonicAtCycleLast + 61000000000));
  EXPECT_FALSE(engine::VdsoLayoutPlausible(page.Bytes, layout, kMonotonicAtCycleLast - 1000000000));
}

// The clock read between two counter reads must lie on the line between them: a clock source
// that is not this counter (kvm-clock's record holds nanoseconds in cycle_last), a layout that
// reads other fields, or a clock a nanosecond off is refused.
TEST(VdsoClockData, AReadingIsTakenOnlyWhenTheClockAgrees) {
  const VdsoClockLayout& layout = engine::kVdsoClockLayouts[0];
  Page page(layout);
  const auto line = *engine::ReadVdsoClockLine(page.Bytes, layout);
  struct Case {
    std::int64_t ClockMinusLine;  // at the middle counter value
    bool Taken;
  };
  for (const Case c :
       {Case{0, true}, Case{-4, true}, Case{4, true}, Case{-50, false}, Case{50, false}}) {
    std::uint64_t counter = kCycleLast + 1000000;
    const std::uint64_t middle = counter + 10;
    const auto readCounter = [&counter] {
      const std::uint64_t value = counter;
      counter += 20;  // 8 ns a read
      return value;
    };
    const auto readClock = [&] {
      return engine::VdsoMonotonicNanoseconds(line, middle) + c.ClockMinusLine;
    };
    const auto reading = engine::ReadAgreedKernelClock(page.Bytes, layout, readCounter, readClock);
    EXPECT_EQ(reading.has_value(), c.Taken) << c.ClockMinusLine;
    if (reading) {
      EXPECT_EQ(reading->Counter, kCycleLast + 1000020);
      EXPECT_EQ(reading->MonotonicNanoseconds,
                engine::VdsoMonotonicNanoseconds(line, kCycleLast + 1000020));
    }
  }
}

// In a time namespace CLOCK_MONOTONIC runs the namespace's offset ahead of the kernel's line: with
// that offset the clock is checked against the line as outside, and the reading is on the
// namespace's clock; without it, or with one a little off, the line is refused.
TEST(VdsoClockData, InATimeNamespaceTheLineIsCheckedThatFarOn) {
  constexpr std::int64_t kDay = 86400LL * 1000000000;
  const VdsoClockLayout& layout = engine::kVdsoClockLayouts[0];
  Page page(layout);
  const auto line = *engine::ReadVdsoClockLine(page.Bytes, layout);
  struct Case {
    std::int64_t Offset;  // given to the reading; the namespace's is a day
    bool Taken;
  };
  for (const Case c :
       {Case{kDay, true}, Case{0, false}, Case{kDay - 50, false}, Case{kDay + 50, false}}) {
    std::uint64_t counter = kCycleLast + 1000000;
    const auto readCounter = [&counter] {
      const std::uint64_t value = counter;
      counter += 20;
      return value;
    };
    const auto readClock = [&] {
      return engine::VdsoMonotonicNanoseconds(line, kCycleLast + 1000010) + kDay;
    };
    const auto reading = engine::ReadAgreedKernelClock(page.Bytes, layout, readCounter, readClock,
                                                       engine::CounterAsCycles{}, c.Offset);
    EXPECT_EQ(reading.has_value(), c.Taken) << c.Offset;
    if (reading) {
      EXPECT_EQ(reading->MonotonicNanoseconds,
                engine::VdsoMonotonicNanoseconds(line, kCycleLast + 1000020) + kDay);
    }
  }
}

// A timekeeping update between the reads: the reading is taken again from the new record; a
// record the kernel never stops writing gives none.
TEST(VdsoClockData, AnUpdateInTheMiddleIsReadAgain) {
  const VdsoClockLayout& layout = engine::kVdsoClockLayouts[0];
  Page page(layout);
  const auto line = *engine::ReadVdsoClockLine(page.Bytes, layout);
  std::uint64_t counter = kCycleLast + 1000;
  int clockReads = 0;
  const auto readCounter = [&counter] { return counter += 20; };
  const auto readClock = [&] {
    if (++clockReads == 1) {
      page.Sequence(layout) += 2;  // the kernel updated its data once, during the first reading
    }
    return engine::VdsoMonotonicNanoseconds(line, counter + 10);
  };
  EXPECT_TRUE(engine::ReadAgreedKernelClock(page.Bytes, layout, readCounter, readClock));
  EXPECT_EQ(clockReads, 2);

  page.Sequence(layout) = 7;  // a write that never ends
  EXPECT_FALSE(engine::ReadVdsoClockLine(page.Bytes, layout));
  EXPECT_FALSE(engine::ReadAgreedKernelClock(page.Bytes, layout, readCounter, readClock));
}

}  // namespace

namespace {

// Under kvm-clock the record's cycles are kvm-clock's nanoseconds: the counter goes through the
// hypervisor's record first (its scaling of a 3 GHz counter here), and only then does the clock
// agree; read as if the record held counter values, it does not.
TEST(VdsoClockData, UnderKvmClockTheCounterGoesThroughTheHypervisorsRecord) {
  engine::PvclockTimeInfo record{};
  record.Version = 6;
  record.TscTimestamp = 5000000000;
  record.SystemTime = 700000000000;     // kvm-clock's nanoseconds at that counter value
  record.TscToSystemMul = 1431655765u;  // 2^32 / 3: a 3 GHz counter
  record.TscShift = 0;
  record.Flags = engine::kPvclockTscStableBit;
  const auto copy = engine::ReadPvclockSnapshot(record);
  ASSERT_TRUE(copy);
  const engine::PvclockCycles cycles(record, *copy);
  EXPECT_NEAR(static_cast<double>(cycles(record.TscTimestamp + 3000000)),
              700000000000.0 + 1000000.0, 1.0);

  // The kernel's data as under kvm-clock: cycle_last a kvm-clock reading, one nanosecond a cycle.
  const VdsoClockLayout& layout = engine::kVdsoClockLayouts[0];
  Page page(layout, ~std::uint64_t{0}, 1u << 24, 24);
  page.Put<std::uint64_t>(layout.Offset + 8, 700000000000);
  const auto line = *engine::ReadVdsoClockLine(page.Bytes, layout);
  std::uint64_t counter = record.TscTimestamp + 30000;
  const auto readCounter = [&counter] { return counter += 30; };
  const auto readClock = [&] {
    return engine::VdsoMonotonicNanoseconds(line, cycles(counter + 15));
  };
  const auto through =
      engine::ReadAgreedKernelClock(page.Bytes, layout, readCounter, readClock, cycles);
  ASSERT_TRUE(through);
  EXPECT_NEAR(static_cast<double>(through->RateHz), 3.0e9, 1.0);
  EXPECT_EQ(through->MonotonicNanoseconds,
            engine::VdsoMonotonicNanoseconds(line, cycles(through->Counter)));
  EXPECT_FALSE(engine::ReadAgreedKernelClock(page.Bytes, layout, readCounter, readClock));
  // A record the hypervisor rewrote since it was copied gives no reading until it is copied again.
  record.Version = 7;
  EXPECT_FALSE(engine::ReadAgreedKernelClock(page.Bytes, layout, readCounter, readClock, cycles));
}

}  // namespace
