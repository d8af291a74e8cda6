// The clocks' line on scripted time: a counter of 3 GHz (until a test moves it to another host),
// and a CLOCK_MONOTONIC that NTP
// slews at a rate the test sets, with CLOCK_REALTIME a fixed distance from it until the test sets
// it. Readings are checked against the scripted clock at the moment the counter was read.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <optional>
#include <ostream>

#include "engine/clocks/ClockDiscipline.h"
#include "engine/clocks/ClockSegment.h"
#include "tests/engine/ScriptedHost.h"

namespace {

constexpr std::int64_t kMillisecond = 1000000;
constexpr std::int64_t kSecond = 1000000000;
// A line that never goes stale, for the tests of the discipline alone.
constexpr int kNeverStale = 0;

class ScriptedTime : public testing_support::ScriptedHost {
 public:
  static constexpr std::uint64_t kCounterOrigin = 123456789;
  static constexpr std::int64_t kReadNanoseconds = 9;  // every read takes this long

  std::int64_t Now = 5 * kSecond;  // true time, in nanoseconds
  // Every read of CLOCK_MONOTONIC waits this long before it takes its value, as if the CPU had
  // been stopped just before it.
  std::int64_t ClockReadStall = 0;

  std::uint64_t ReadFencedCounter() override { return CounterAt(Take()); }
  std::int64_t MonotonicNanoseconds() override {
    Now += ClockReadStall;
    return MonotonicAt(Take());
  }
  std::int64_t RealtimeNanoseconds() override { return MonotonicAt(Take()) + realtimeOffset_; }
  std::int64_t BoottimeNanoseconds() override { return MonotonicAt(Take()) + suspended_; }

  std::uint64_t CounterAt(std::int64_t t) const {
    return counterBase_ + static_cast<std::uint64_t>(std::llround(
                              static_cast<double>(t - counterSince_) * cyclesPerNanosecond_));
  }
  std::int64_t MonotonicAt(std::int64_t t) const {
    return base_ + std::llround(static_cast<double>(t - since_) * (1 + slewPpm_ * 1e-6));
  }
  std::int64_t RealtimeOffset() const { return realtimeOffset_; }

  // From now on CLOCK_MONOTONIC (and CLOCK_REALTIME with it) runs ppm faster than the counter.
  void Slew(double ppm) {
    base_ = MonotonicAt(Now);
    since_ = Now;
    slewPpm_ = ppm;
  }
  void StepRealtime(std::int64_t nanoseconds) { realtimeOffset_ += nanoseconds; }
  // The machine sleeps this long: the counter runs on (as an invariant counter does in the
  // shallower sleep states), CLOCK_MONOTONIC stands still, CLOCK_BOOTTIME counts it.
  void Suspend(std::int64_t nanoseconds) {
    base_ = MonotonicAt(Now);
    Now += nanoseconds;
    since_ = Now;
    suspended_ += nanoseconds;
  }
  // The counter jumps by this many cycles, as after a move to a host whose counter differs.
  void JumpCounter(std::int64_t cycles) {
    counterBase_ = CounterAt(Now) + static_cast<std::uint64_t>(cycles);
    counterSince_ = Now;
  }
  // From now on the counter runs at this rate (the guest moved to another host).
  void SetCounterRate(double cyclesPerNanosecond) {
    counterBase_ = CounterAt(Now);
    counterSince_ = Now;
    cyclesPerNanosecond_ = cyclesPerNanosecond;
  }

 private:
  std::int64_t Take() {
    const std::int64_t t = Now;
    Now += kReadNanoseconds;
    return t;
  }
  std::int64_t base_ = 7 * kSecond;
  std::int64_t since_ = 0;
  double slewPpm_ = 0;
  std::int64_t realtimeOffset_ = 1700000000 * kSecond;
  std::int64_t suspended_ = 0;
  std::uint64_t counterBase_ = kCounterOrigin;
  std::int64_t counterSince_ = 0;
  double cyclesPerNanosecond_ = 3;
};

// The clocks' line on scripted time and its discipline, with the settings' defaults but for how
// many intervals a line lasts.
struct Disciplined {
  explicit Disciplined(int expiryIntervals = engine::DisciplineSettings{}.ExpiryIntervals)
      : settings(WithExpiry(expiryIntervals)), discipline(time, clock, settings) {}
  static engine::DisciplineSettings WithExpiry(int intervals) {
    engine::DisciplineSettings settings;
    settings.ExpiryIntervals = intervals;
    return settings;
  }
  // A re-anchoring at the end of each of this many intervals, the line's settled course.
  void ReanchorEachInterval(int intervals) {
    for (int round = 0; round < intervals; ++round) {
      time.Now += settings.IntervalNanoseconds;
      discipline.Reanchor();
    }
  }
  engine::DisciplineSettings settings;
  ScriptedTime time;
  engine::PublishedClock clock;
  engine::ClockDiscipline discipline;
};

// A clock reading with the true time its counter was read at.
struct Taken {
  std::int64_t TrueTime = 0;
  engine::ClockReading Reading;
};

Taken Take(ScriptedTime& time, const engine::PublishedClock& clock) {
  Taken taken;
  taken.TrueTime = time.Now;
  taken.Reading = clock.Read([&] { return time.ReadFencedCounter(); });
  return taken;
}

struct SlewCase {
  const char* Name;
  double SlewPpm;            // applied 0.5 s after the start
  double StartRateErrorPpm;  // how far the starting figure is off the counter's rate
};

void PrintTo(const SlewCase& row, std::ostream* out) {
  *out << row.Name;
}

class ClockFollowsSlew : public testing::TestWithParam<SlewCase> {};

// Reads the clock every 100 us for three seconds, re-anchoring every 50 ms: readings never go
// back, never jump more than 1 us beyond the time that passed, and once the line has settled stay
// within 50 ns of CLOCK_MONOTONIC.
TEST_P(ClockFollowsSlew, NeverBackNoJumpAndSettles) {
  const SlewCase& row = GetParam();
  Disciplined line(kNeverStale);
  auto& [settings, time, clock, discipline] = line;
  discipline.Start(3.0e9 * (1 + row.StartRateErrorPpm * 1e-6));

  const std::int64_t start = time.Now;
  Taken previous = Take(time, clock);
  std::int64_t nextAnchor = start + settings.IntervalNanoseconds;
  bool slewed = false;
  std::int64_t worstSettled = 0;
  while (time.Now < start + 3 * kSecond) {
    time.Now += 100000;
    if (!slewed && time.Now >= start + kSecond / 2) {
      time.Slew(row.SlewPpm);
      slewed = true;
    }
    if (time.Now >= nextAnchor) {
      discipline.Reanchor();
      nextAnchor += settings.IntervalNanoseconds;
    }
    const Taken now = Take(time, clock);
    ASSERT_TRUE(now.Reading.Current && now.Reading.Counting);
    const std::int64_t step =
        now.Reading.MonotonicNanoseconds - previous.Reading.MonotonicNanoseconds;
    const std::int64_t passed =
        time.MonotonicAt(now.TrueTime) - time.MonotonicAt(previous.TrueTime);
    ASSERT_GE(step, 0) << "at " << (now.TrueTime - start) << " ns";
    ASSERT_LE(step - passed, 1000) << "at " << (now.TrueTime - start) << " ns";
    if (now.TrueTime > start + 2 * kSecond) {
      worstSettled = std::max(worstSettled, std::abs(now.Reading.MonotonicNanoseconds -
                                                     time.MonotonicAt(now.TrueTime)));
    }
    previous = now;
  }
  EXPECT_LE(worstSettled, 50);
}

INSTANTIATE_TEST_SUITE_P(Slews, ClockFollowsSlew,
                         testing::Values(SlewCase{"Faster500ppm", 500, 0},
                                         SlewCase{"Slower500ppm", -500, 0},
                                         SlewCase{"StartFigureHigh", 0, 300},
                                         SlewCase{"StartFigureLowThenSlower", -500, -300}),
                         [](const auto& row) { return std::string(row.param.Name); });

// A line more than a millisecond behind the clock (a resume, a start from a poor figure) is
// moved up to it: the one forward jump the line makes.
TEST(ClockDiscipline, LineFarBehindStepsForwardOnce) {
  Disciplined line(kNeverStale);
  auto& [settings, time, clock, discipline] = line;
  discipline.Start(3.0e9 * 1.05);  // the line runs 5% slow
  time.Now += settings.IntervalNanoseconds;
  const Taken before = Take(time, clock);
  ASSERT_LT(before.Reading.MonotonicNanoseconds - time.MonotonicAt(before.TrueTime), -kMillisecond);
  discipline.Reanchor();
  const Taken after = Take(time, clock);
  EXPECT_GT(after.Reading.MonotonicNanoseconds, before.Reading.MonotonicNanoseconds);
  EXPECT_LE(std::abs(after.Reading.MonotonicNanoseconds - time.MonotonicAt(after.TrueTime)), 100);
}

struct StepCase {
  const char* Name;
  std::int64_t StepNanoseconds;
};

void PrintTo(const StepCase& row, std::ostream* out) {
  *out << row.Name;
}

class RealtimeStep : public testing::TestWithParam<StepCase> {};

// Setting CLOCK_REALTIME moves system_clock's offset at the next re-anchoring, not before, and
// leaves the steady line alone.
TEST_P(RealtimeStep, MovesAtNextAnchor) {
  Disciplined line;
  auto& [settings, time, clock, discipline] = line;
  discipline.Start(3.0e9);
  time.Now += kMillisecond;
  discipline.Reanchor();
  const std::int64_t offset = Take(time, clock).Reading.RealtimeOffset;
  EXPECT_EQ(offset, time.RealtimeOffset());

  time.StepRealtime(GetParam().StepNanoseconds);
  EXPECT_EQ(Take(time, clock).Reading.RealtimeOffset, offset);
  const Taken steadyBefore = Take(time, clock);
  discipline.Reanchor();
  const Taken after = Take(time, clock);
  EXPECT_EQ(after.Reading.RealtimeOffset, offset + GetParam().StepNanoseconds);
  EXPECT_GE(after.Reading.MonotonicNanoseconds, steadyBefore.Reading.MonotonicNanoseconds);
}

INSTANTIATE_TEST_SUITE_P(Steps, RealtimeStep,
                         testing::Values(StepCase{"Forward", 3 * kSecond},
                                         StepCase{"Back", -3 * kSecond},
                                         StepCase{"BackOneMicrosecond", -1000}),
                         [](const auto& row) { return std::string(row.param.Name); });

// Refused, the clocks read clock_gettime: the line says so and never goes stale.
TEST(ClockDiscipline, FallbackStopsCounting) {
  Disciplined line;
  auto& [settings, time, clock, discipline] = line;
  EXPECT_FALSE(Take(time, clock).Reading.Current) << "no line before the first";
  discipline.Start(3.0e9);
  EXPECT_TRUE(Take(time, clock).Reading.Counting);
  discipline.Fallback();
  time.Now += 100 * kSecond;
  const engine::ClockReading reading = Take(time, clock).Reading;
  EXPECT_TRUE(reading.Current);
  EXPECT_FALSE(reading.Counting);
}

// A line that stops counting while ahead of CLOCK_MONOTONIC (it ran fast) leaves its last reading
// as a floor: the clocks read the system's clock from then on, but not below what they gave, and
// a line drawn afresh starts no lower either.
TEST(ClockDiscipline, FallbackNeverGoesBelowTheLastReading) {
  Disciplined line;
  auto& [settings, time, clock, discipline] = line;
  discipline.Start(3.0e9 * (1 - 100e-6));  // 100 ppm slow a rate: its nanoseconds run fast
  time.Now += 20 * kMillisecond;
  const Taken last = Take(time, clock);
  ASSERT_TRUE(last.Reading.Counting);
  const std::int64_t ahead = last.Reading.MonotonicNanoseconds - time.MonotonicAt(last.TrueTime);
  ASSERT_GT(ahead, 1000) << "the line must be ahead for the floor to matter";

  discipline.Fallback();
  const Taken after = Take(time, clock);
  ASSERT_TRUE(after.Reading.Current);
  ASSERT_FALSE(after.Reading.Counting);
  const std::int64_t monotonic = time.MonotonicNanoseconds();
  EXPECT_LT(monotonic, last.Reading.MonotonicNanoseconds);
  EXPECT_GE(engine::SteadyNanoseconds(after.Reading, monotonic), last.Reading.MonotonicNanoseconds);
  // Once the system's clock has passed the floor, it is read as it is.
  time.Now += 10 * kMillisecond;
  const std::int64_t later = time.MonotonicNanoseconds();
  EXPECT_EQ(engine::SteadyNanoseconds(Take(time, clock).Reading, later), later);

  // A new line right after the fallback starts at the floor, not below it.
  ScriptedTime again;
  engine::PublishedClock restarted;
  engine::ClockDiscipline fresh(again, restarted, engine::DisciplineSettings{});
  fresh.Start(3.0e9 * (1 - 100e-6));
  again.Now += 20 * kMillisecond;
  const Taken before = Take(again, restarted);
  fresh.Fallback();
  fresh.Start(3.0e9);
  const Taken first = Take(again, restarted);
  ASSERT_TRUE(first.Reading.Counting);
  EXPECT_GE(first.Reading.MonotonicNanoseconds, before.Reading.MonotonicNanoseconds);
}

// A re-anchoring whose every bracket was stretched (the kernel stopped the CPUs) pairs the clock
// with a counter value far from when it was read: it is not taken as drift, and the line stays on
// the clock.
TEST(ClockDiscipline, AStretchedReanchoringIsNotTakenAsDrift) {
  Disciplined line(kNeverStale);
  auto& [settings, time, clock, discipline] = line;
  discipline.Start(3.0e9);
  line.ReanchorEachInterval(20);
  time.Now += settings.IntervalNanoseconds;
  time.ClockReadStall = 100000;
  discipline.Reanchor();
  time.ClockReadStall = 0;
  for (int step = 0; step < 20; ++step) {
    time.Now += 10 * kMillisecond;
    if (step % 5 == 4) {
      discipline.Reanchor();
    }
    const Taken taken = Take(time, clock);
    ASSERT_TRUE(taken.Reading.Counting);
    EXPECT_NEAR(
        static_cast<double>(taken.Reading.MonotonicNanoseconds - time.MonotonicAt(taken.TrueTime)),
        0, 50)
        << "at step " << step;
  }
}

// The same while a correction is under way: the stretched re-anchoring comes where the corrected
// line meets the clock, and the line renewed there runs on at the clock's rate, not at the
// correction's, which would take it as far the other way.
TEST(ClockDiscipline, AStretchedReanchoringEndsACorrection) {
  Disciplined line;
  auto& [settings, time, clock, discipline] = line;
  discipline.Start(3.0e9 * (1 - 100e-6));  // 100 ppm fast: 5 us ahead after one interval
  line.ReanchorEachInterval(1);
  ASSERT_GT(discipline.LastDriftNanoseconds(), 4000);
  time.Now += settings.IntervalNanoseconds;
  time.ClockReadStall = 100000;
  discipline.Reanchor();
  time.ClockReadStall = 0;
  for (int step = 0; step < 5; ++step) {
    time.Now += 9 * kMillisecond;
    const Taken taken = Take(time, clock);
    ASSERT_TRUE(taken.Reading.Current && taken.Reading.Counting) << "at step " << step;
    EXPECT_NEAR(
        static_cast<double>(taken.Reading.MonotonicNanoseconds - time.MonotonicAt(taken.TrueTime)),
        0, 50)
        << "at step " << step;
  }
}

// A re-anchoring long after a corrected line went stale (the process kept from running by a CPU
// quota or SIGSTOP): nobody read the old line past where it went stale, and the new one takes it
// on from there at the clock's rate, neither its position nor its drift carried on by the old
// correction, which would put the line microseconds off.
TEST(ClockDiscipline, AReanchoringLongAfterACorrectedLineWentStaleKeepsTheLineOnTheClock) {
  Disciplined line;
  auto& [settings, time, clock, discipline] = line;
  discipline.Start(3.0e9 * (1 - 100e-6));  // 100 ppm fast: 5 us ahead after one interval
  line.ReanchorEachInterval(1);
  ASSERT_GT(discipline.LastDriftNanoseconds(), 4000);
  time.Now += 3 * settings.IntervalNanoseconds;
  discipline.Reanchor();
  EXPECT_NEAR(static_cast<double>(discipline.LastDriftNanoseconds()), 0, 50);
  for (int step = 0; step < 5; ++step) {
    time.Now += 9 * kMillisecond;
    const Taken taken = Take(time, clock);
    ASSERT_TRUE(taken.Reading.Current && taken.Reading.Counting) << "at step " << step;
    EXPECT_NEAR(
        static_cast<double>(taken.Reading.MonotonicNanoseconds - time.MonotonicAt(taken.TrueTime)),
        0, 50)
        << "at step " << step;
  }
}

struct JumpCase {
  const char* Name;
  std::int64_t SuspendNanoseconds;  // the machine sleeps this long
  std::int64_t CounterJumpCycles;   // the counter jumps this far
};

void PrintTo(const JumpCase& row, std::ostream* out) {
  *out << row.Name;
}

class ClockAfterAJump : public testing::TestWithParam<JumpCase> {};

// After a resume (the counter ran on while CLOCK_MONOTONIC stood still) or a jump of the counter
// the line is far ahead of CLOCK_MONOTONIC; where no reader can have seen the old line that far
// (a sleep longer than the line lasts; a jump past its expiry, which ends its readings), the next
// re-anchoring draws it afresh through the clock, instead of slewing back over hours, and no
// reading goes back.
TEST_P(ClockAfterAJump, IsBackOnTheClockAtTheNextReanchoringAndNeverWentBack) {
  const JumpCase& row = GetParam();
  Disciplined line;
  auto& [settings, time, clock, discipline] = line;
  discipline.Start(3.0e9);
  line.ReanchorEachInterval(10);
  const Taken before = Take(time, clock);
  ASSERT_TRUE(before.Reading.Counting);
  time.Suspend(row.SuspendNanoseconds);
  time.JumpCounter(row.CounterJumpCycles);
  time.Now += kMillisecond;
  EXPECT_FALSE(Take(time, clock).Reading.Current) << "the line expired meanwhile";
  discipline.Reanchor();
  const Taken after = Take(time, clock);
  ASSERT_TRUE(after.Reading.Current && after.Reading.Counting);
  EXPECT_GE(after.Reading.MonotonicNanoseconds, before.Reading.MonotonicNanoseconds);
  // At once within a microsecond (the line's rate over the sleep bounds what was read), and on the
  // clock after the next interval.
  EXPECT_NEAR(
      static_cast<double>(after.Reading.MonotonicNanoseconds - time.MonotonicAt(after.TrueTime)), 0,
      1000);
  line.ReanchorEachInterval(1);
  time.Now += settings.IntervalNanoseconds;
  const Taken settled = Take(time, clock);
  EXPECT_NEAR(static_cast<double>(settled.Reading.MonotonicNanoseconds -
                                  time.MonotonicAt(settled.TrueTime)),
              0, 50);
}

INSTANTIATE_TEST_SUITE_P(Jumps, ClockAfterAJump,
                         testing::Values(JumpCase{"ResumeAfterTenSeconds", 10 * kSecond, 0},
                                         JumpCase{"ResumeAfterASecond", kSecond, 0}),
                         [](const auto& row) { return std::string(row.param.Name); });

// Each re-anchoring pairs the clock's reading with the middle of the two counter reads around it,
// where the clock was read when the reads take equal time: paired with either end, the line would
// sit a read's length (9 ns here) off the clock for good.
TEST(ClockDiscipline, PairsTheClockWithTheMiddleOfItsBracket) {
  Disciplined line(kNeverStale);
  auto& [settings, time, clock, discipline] = line;
  discipline.Start(3.0e9);
  line.ReanchorEachInterval(40);
  for (int step = 0; step < 10; ++step) {
    time.Now += 5 * kMillisecond;
    const Taken taken = Take(time, clock);
    EXPECT_NEAR(
        static_cast<double>(taken.Reading.MonotonicNanoseconds - time.MonotonicAt(taken.TrueTime)),
        0, 2)
        << "at step " << step;
  }
}

// A line goes stale ExpiryIntervals intervals after its anchor, so that readers ask for a new one
// when nobody re-anchored (a child after fork, a stalled thread).
TEST(ClockDiscipline, LineGoesStaleAfterItsIntervals) {
  Disciplined line(4);
  auto& [settings, time, clock, discipline] = line;
  discipline.Start(3.0e9, engine::ClockDiscipline::kSettledRateUncertainty);
  time.Now += 4 * settings.IntervalNanoseconds - kMillisecond;
  EXPECT_TRUE(Take(time, clock).Reading.Current);
  time.Now += 2 * kMillisecond;
  EXPECT_FALSE(Take(time, clock).Reading.Current);
  discipline.Reanchor();
  EXPECT_TRUE(Take(time, clock).Reading.Current);
}

// A line whose rate is known only roughly (a start from a short measurement, 20 ppm off here)
// goes stale at its planned re-anchoring: a thread that comes four intervals late would find it
// off by four intervals of that error, and a reader re-anchors it in time instead.
TEST(ClockDiscipline, ALineOfAnUnsettledRateGoesStaleAtItsFirstReanchoring) {
  Disciplined line(4);
  auto& [settings, time, clock, discipline] = line;
  discipline.Start(3.0e9 * (1 + 20e-6), 100e-6);
  time.Now += settings.IntervalNanoseconds - kMillisecond;
  EXPECT_TRUE(Take(time, clock).Reading.Current);
  time.Now += 2 * kMillisecond;
  EXPECT_FALSE(Take(time, clock).Reading.Current);
  discipline.Reanchor();
  EXPECT_TRUE(Take(time, clock).Reading.Current);
}

// What the fast way gives: the nanoseconds and CLOCK_REALTIME's offset, or nothing.
struct Fast {
  std::int64_t Monotonic = 0;
  std::int64_t RealtimeOffset = 0;
};

std::optional<Fast> ReadFast(ScriptedTime& time, const engine::PublishedClock& clock) {
  Fast fast;
  if (!clock.TryRead<true>([&] { return time.ReadFencedCounter(); }, fast.Monotonic,
                           fast.RealtimeOffset)) {
    return std::nullopt;
  }
  return fast;
}

// The fast way takes a reading only from a current, counting line that no writer is changing,
// and then gives what the whole reading gives at the same counter value; everything else it
// leaves to the slow way.
TEST(PublishedClock, FastWayTakesOnlyCurrentCountingLines) {
  Disciplined line(4);
  auto& [settings, time, clock, discipline] = line;
  std::uint32_t watched = 2;
  discipline.Watch(&watched, [] { return 3.0e9; });
  EXPECT_FALSE(ReadFast(time, clock)) << "no line yet";

  discipline.Start(3.0e9);
  const std::int64_t at = time.Now;
  const std::optional<Fast> fast = ReadFast(time, clock);
  time.Now = at;
  const engine::ClockReading whole = Take(time, clock).Reading;
  ASSERT_TRUE(fast);
  EXPECT_EQ(fast->Monotonic, whole.MonotonicNanoseconds);
  EXPECT_EQ(fast->RealtimeOffset, whole.RealtimeOffset);

  clock.Publish([&] { return time.ReadFencedCounter(); },
                [&](std::uint64_t) {
                  EXPECT_FALSE(ReadFast(time, clock)) << "a writer at work";
                  return clock.Written();
                });
  EXPECT_TRUE(ReadFast(time, clock));

  time.Now += 4 * settings.IntervalNanoseconds;
  EXPECT_FALSE(ReadFast(time, clock)) << "stale";
  discipline.Reanchor();
  EXPECT_TRUE(ReadFast(time, clock));

  watched += 2;
  EXPECT_FALSE(ReadFast(time, clock)) << "the watched word changed";
  discipline.Reanchor();
  EXPECT_TRUE(ReadFast(time, clock));

  discipline.Fallback();
  EXPECT_FALSE(ReadFast(time, clock)) << "not counting";
  EXPECT_TRUE(Take(time, clock).Reading.Current) << "which the whole reading takes as it is";
}

struct RewriteCase {
  const char* Name;
  double NewCyclesPerNanosecond;  // the counter's rate after the hypervisor rewrote its page
};

void PrintTo(const RewriteCase& row, std::ostream* out) {
  *out << row.Name;
}

class WatchedScaling : public testing::TestWithParam<RewriteCase> {};

// Under kvm-clock the hypervisor rewrites its page whenever it changes the counter's scaling (a
// move to another host) and now and then with the same figure. The line watches the page's
// version: readers find it stale at once, and the re-anchoring they ask for takes the page's new
// rate, so that the clock is right from the next reading on, not after a drift has been seen.
TEST_P(WatchedScaling, ReadersAskAtOnceAndTheLineTakesTheNewRate) {
  Disciplined line(kNeverStale);
  auto& [settings, time, clock, discipline] = line;
  std::uint32_t version = 2;
  double pageHz = 3.0e9;
  discipline.Watch(&version, [&] { return pageHz; });
  discipline.Start(3.0e9);
  time.Now += 10 * kMillisecond;
  discipline.Reanchor();
  Taken previous = Take(time, clock);
  ASSERT_TRUE(previous.Reading.Current);

  time.SetCounterRate(GetParam().NewCyclesPerNanosecond);
  pageHz = GetParam().NewCyclesPerNanosecond * 1e9;
  version += 2;
  EXPECT_FALSE(Take(time, clock).Reading.Current) << "stale as soon as the page changed";
  discipline.Reanchor();
  EXPECT_NEAR(discipline.LineRateHz(), pageHz, pageHz * 1e-6);
  // 50 ms with no further re-anchoring: the line holds the clock on its own.
  for (const std::int64_t end = time.Now + 50 * kMillisecond; time.Now < end;) {
    time.Now += 100000;
    const Taken now = Take(time, clock);
    ASSERT_TRUE(now.Reading.Current);
    ASSERT_GE(now.Reading.MonotonicNanoseconds, previous.Reading.MonotonicNanoseconds);
    ASSERT_LE(std::abs(now.Reading.MonotonicNanoseconds - time.MonotonicAt(now.TrueTime)), 50)
        << "at " << (end - time.Now) << " ns before the end";
    previous = now;
  }
}

INSTANTIATE_TEST_SUITE_P(Rewrites, WatchedScaling,
                         testing::Values(RewriteCase{"SameFigure", 3},
                                         RewriteCase{"SlowerHost", 2.9},
                                         RewriteCase{"FasterHost", 3.4}),
                         [](const auto& row) { return std::string(row.param.Name); });

}  // namespace
