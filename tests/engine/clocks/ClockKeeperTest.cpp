// The clocks from their first reading to a complete verdict, on a scripted machine: the start from
// what the machine says at once, the re-anchorings, the checks that wait for the line to settle,
// and a refusal at the start or late, after which the line stops counting.

#include <gtest/gtest.h>

#include <cstdint>
#include <mutex>
#include <ostream>
#include <string>
#include <system_error>
#include <vector>

#include "engine/base/MeasureFailure.h"
#include "engine/clocks/ClockKeeper.h"
#include "engine/clocks/ClockSegment.h"
#include "tests/engine/ScriptedHost.h"

namespace {

using testing_support::ScriptedHost;

constexpr std::int64_t kMillisecond = 1000000;

// The perf page's scaling of a 3 GHz counter (1e9 * 2^31 / mult Hz), 0.0005 ppm below it.
constexpr engine::PerfTimeScaling kThreeGigahertz{715827883u, 31};

// A machine whose counter the verdict trusts: an invariant counter, the kernel's clock tsc, CPUs
// whose counters agree, and the kernel's conversion of the counter on the perf page.
ScriptedHost TrustedMachine() {
  ScriptedHost host;
  host.DeclareInvariantCounter();
  host.SetClockSource("tsc");
  host.PerfAnswer = engine::Readout<engine::PerfTimeScaling>::Of(kThreeGigahertz);
  return host;
}

// The keeper of a line on host, with the lock its owner holds.
struct Keeper {
  explicit Keeper(ScriptedHost& machine) : host(machine), keeper(machine, line), lock(mutex) {}

  // A re-anchoring every interval for span of the scripted time.
  void RunFor(std::int64_t span, std::int64_t interval = 10 * kMillisecond) {
    for (std::int64_t t = 0; t < span; t += interval) {
      host.NowNanoseconds += interval;
      keeper.Reanchor(lock);
    }
  }
  engine::ClockReading Read() {
    return line.Read([this] { return host.ReadFencedCounter(); });
  }
  std::vector<std::string> CheckKeys() const {
    std::vector<std::string> keys;
    for (const tscrate::ClockCheck& check : keeper.Verdict().Checks) {
      keys.push_back(check.Key + (check.Passed ? "" : " failed"));
    }
    return keys;
  }

  ScriptedHost& host;
  engine::PublishedClock line;
  engine::ClockKeeper keeper;
  std::mutex mutex;
  std::unique_lock<std::mutex> lock;
};

TEST(ClockKeeper, ATrustedCounterIsCheckedInFullOnceTheLineHasRunASecond) {
  ScriptedHost host = TrustedMachine();
  Keeper k(host);
  k.keeper.Start();
  // At once: the counter and the kernel's clock; the line counts from a short measurement.
  EXPECT_TRUE(k.keeper.Verdict().Trusted);
  EXPECT_FALSE(k.keeper.Verdict().Complete);
  EXPECT_EQ(k.CheckKeys(), (std::vector<std::string>{"counter", "kernel_clock"}));
  EXPECT_EQ(k.keeper.Verdict().StartingRateSource, "measured");
  // The short measurement pairs each clock read with the middle of the counter reads around it:
  // the reads' own 10 ns each (100 ppm of its 200 us) do not enter the rate.
  EXPECT_NEAR(k.keeper.Verdict().RateHz, 3.0e9, 3.0e9 * 1e-6);
  const engine::ClockReading first = k.Read();
  ASSERT_TRUE(first.Current && first.Counting);

  // The first re-anchoring compares the CPUs; the rate waits for a second of the line.
  k.RunFor(10 * kMillisecond);
  EXPECT_EQ(k.CheckKeys(), (std::vector<std::string>{"counter", "kernel_clock", "offsets"}));
  EXPECT_EQ(host.Pairs, (std::vector<std::pair<int, int>>{{0, 1}, {0, 3}}));
  EXPECT_FALSE(k.keeper.Verdict().Complete);
  k.RunFor(980 * kMillisecond);
  EXPECT_FALSE(k.keeper.Verdict().Complete);
  k.RunFor(20 * kMillisecond);
  EXPECT_TRUE(k.keeper.Verdict().Complete);
  EXPECT_TRUE(k.keeper.Verdict().Trusted);
  EXPECT_EQ(k.CheckKeys(),
            (std::vector<std::string>{"counter", "kernel_clock", "offsets", "rate"}));
  // The line's rate, corrected for the start's error, within a millionth of the counter's.
  EXPECT_NEAR(k.keeper.Verdict().RateHz, 3.0e9, 3.0e9 * 1e-6);
  const engine::ClockReading settled = k.Read();
  ASSERT_TRUE(settled.Current && settled.Counting);
  EXPECT_GT(settled.MonotonicNanoseconds, first.MonotonicNanoseconds);
  // The line keeps CLOCK_MONOTONIC, which the script makes the simulated time itself.
  EXPECT_NEAR(static_cast<double>(settled.MonotonicNanoseconds - host.NowNanoseconds), 0, 50);
}

// Windows names no clock source and gives no figure for the counter's rate: an invariant counter
// is trusted from Microsoft's word that the performance counter is then based on it, and the
// verdict completes with the CPUs compared and the rate measured, without a figure to agree with.
// A process's first clock read is cold (the vDSO's code and data not yet cached) and takes
// microseconds, most of them before the clock's value is taken: paired with that bracket's middle,
// the short measurement would start the line thousands of ppm off. Of several brackets at each
// end, the narrowest counts.
TEST(ClockKeeper, TheShortMeasurementSkipsAColdFirstBracket) {
  struct ColdFirstRead : ScriptedHost {
    int ClockReads = 0;
    std::int64_t MonotonicNanoseconds() override {
      if (ClockReads++ == 0) {
        NowNanoseconds += 2000;
      }
      return ScriptedHost::MonotonicNanoseconds();
    }
  };
  ColdFirstRead host;
  host.DeclareInvariantCounter();
  host.SetClockSource("tsc");
  Keeper k(host);
  k.keeper.Start();
  ASSERT_EQ(k.keeper.Verdict().StartingRateSource, "measured");
  EXPECT_NEAR(k.keeper.Verdict().RateHz, 3.0e9, 3.0e9 * 1e-6);
}

TEST(ClockKeeper, OnWindowsAnInvariantCounterIsCheckedInFullWithoutAFigure) {
  for (const bool invariant : {true, false}) {
    ScriptedHost host = ScriptedHost::Windows(invariant);
    Keeper k(host);
    k.keeper.Start();
    if (!invariant) {
      EXPECT_FALSE(k.keeper.Verdict().Trusted);
      EXPECT_EQ(k.CheckKeys(), (std::vector<std::string>{"counter failed", "kernel_clock failed"}));
      EXPECT_FALSE(k.Read().Counting);
      continue;
    }
    EXPECT_TRUE(k.keeper.Verdict().Trusted);
    EXPECT_EQ(k.keeper.Verdict().StartingRateSource, "measured");
    k.RunFor(1010 * kMillisecond);
    const tscrate::ClockVerdict& verdict = k.keeper.Verdict();
    EXPECT_TRUE(verdict.Complete);
    EXPECT_TRUE(verdict.Trusted);
    ASSERT_EQ(k.CheckKeys(),
              (std::vector<std::string>{"counter", "kernel_clock", "offsets", "rate"}));
    EXPECT_NE(verdict.Checks[1].Detail.find("Windows bases its performance counter"),
              std::string::npos);
    EXPECT_NE(verdict.Checks[3].Detail.find("Windows gives no figure"), std::string::npos);
    EXPECT_NEAR(verdict.RateHz, 3.0e9, 3.0e9 * 1e-6);
  }
}

struct StartCase {
  const char* What;
  engine::CounterKind Counter;
  bool Invariant;
  const char* ClockSource;
  bool PvclockPage;
  std::uint8_t PvclockFlags;
  double DeclaredHz;
  bool Trusted;
  const char* StartingSource;    // "" when refused
  const char* DetailPiece;       // in the failed check's sentence; "" when trusted
  bool KernelClockData = false;  // the kernel's clock data convert the counter
};

void PrintTo(const StartCase& c, std::ostream* out) {
  *out << c.What;
}

class ClockKeeperStart : public ::testing::TestWithParam<StartCase> {};

TEST_P(ClockKeeperStart, DecidesAtOnceFromWhatTheMachineSays) {
  const StartCase& c = GetParam();
  ScriptedHost host;
  host.CounterKindAnswer = c.Counter;
  host.DeclaredHz = c.DeclaredHz;
  if (c.Invariant) {
    host.DeclareInvariantCounter();
  }
  host.SetClockSource(c.ClockSource);
  host.KernelClockData = c.KernelClockData;
  // The hypervisor's record of a 3 GHz counter: 2^32 / 3 nanoseconds per cycle, in 32.32.
  engine::PvclockTimeInfo record{};
  record.Version = 2;
  record.TscToSystemMul = 1431655765u;
  record.Flags = c.PvclockFlags;
  if (c.PvclockPage) {
    host.PvclockRecordAnswer = &record;
  }
  Keeper k(host);
  k.keeper.Start();
  const tscrate::ClockVerdict& verdict = k.keeper.Verdict();
  EXPECT_EQ(verdict.Trusted, c.Trusted);
  EXPECT_EQ(verdict.StartingRateSource, c.StartingSource);
  EXPECT_EQ(k.Read().Counting, c.Trusted) << "a refused counter leaves the line to the clock";
  EXPECT_EQ(verdict.Complete, !c.Trusted) << "a refusal is final at once";
  std::string failed;
  for (const tscrate::ClockCheck& check : verdict.Checks) {
    failed += check.Passed ? "" : check.Detail;
  }
  if (c.Trusted) {
    EXPECT_EQ(failed, "");
    EXPECT_NEAR(verdict.RateHz, 3.0e9, 3.0e9 * 1e-6);
  } else {
    EXPECT_NE(failed.find(c.DetailPiece), std::string::npos) << failed;
    EXPECT_EQ(verdict.RateHz, 0);
  }
}

using engine::CounterKind;
INSTANTIATE_TEST_SUITE_P(
    Machines, ClockKeeperStart,
    ::testing::Values(StartCase{"tsc", CounterKind::TimeStampCounter, true, "tsc", false, 0, 0,
                                true, "measured", ""},
                      StartCase{"tsc with the kernel's clock data", CounterKind::TimeStampCounter,
                                true, "tsc", false, 0, 0, true, "vdso", "", true},
                      StartCase{"kvm-clock with a stable page", CounterKind::TimeStampCounter, true,
                                "kvm-clock", true, 1, 0, true, "pvclock", ""},
                      StartCase{"kvm-clock whose page promises nothing",
                                CounterKind::TimeStampCounter, true, "kvm-clock", true, 0, 0, false,
                                "", "does not declare the counter stable"},
                      StartCase{"kvm-clock without its page", CounterKind::TimeStampCounter, true,
                                "kvm-clock", false, 0, 0, false, "", "its page cannot be read"},
                      StartCase{"hpet", CounterKind::TimeStampCounter, true, "hpet", false, 0, 0,
                                false, "", "(hpet) is not computed from the counter"},
                      StartCase{"a counter not declared invariant", CounterKind::TimeStampCounter,
                                false, "tsc", false, 0, 0, false, "",
                                "does not declare an invariant"},
                      StartCase{"the generic timer", CounterKind::GenericTimer, false,
                                "arch_sys_counter", false, 0, 3.0e9, true, "cntfrq", ""},
                      StartCase{"no counter", CounterKind::None, false, "", false, 0, 0, false, "",
                                "no counter the library reads"}));

TEST(ClockKeeper, ARefusalExplainsItselfWithTheKernelsMark) {
  ScriptedHost host = TrustedMachine();
  host.SetClockSource("hpet");
  host.LogAnswer = engine::Readout<std::string>::Of(
      "[    0.079139] tsc: Marking TSC unstable due to clocksource watchdog\n");
  Keeper k(host);
  k.keeper.Start();
  ASSERT_FALSE(k.keeper.Verdict().Trusted);
  k.keeper.ExplainRefusal();
  EXPECT_NE(k.keeper.Verdict().Checks.back().Detail.find(
                "the kernel marked the counter unstable: tsc: Marking TSC unstable due to "
                "clocksource watchdog"),
            std::string::npos)
      << k.keeper.Verdict().Checks.back().Detail;
}

// The kernel switches its clock source under running clocks: to kvm-clock and back, both the
// counter scaled, the clocks follow and stay trusted; to hpet, as its watchdog does when it gives
// up on the counter, they are refused and read clock_gettime from then on. No reading goes back.
TEST(ClockKeeper, FollowsTheKernelsClockSourceAndNeverGoesBack) {
  ScriptedHost host = TrustedMachine();
  engine::PvclockTimeInfo record{};
  record.Version = 2;
  record.TscToSystemMul = 1431655765u;  // 3 GHz
  record.Flags = engine::kPvclockTscStableBit;
  host.PvclockRecordAnswer = &record;
  Keeper k(host);
  k.keeper.Start();
  k.RunFor(1100 * kMillisecond);
  ASSERT_TRUE(k.keeper.Verdict().Complete);
  std::int64_t last = k.Read().MonotonicNanoseconds;

  struct Step {
    const char* Source;
    bool Trusted;
    const char* KernelClockPiece;
  };
  const Step steps[] = {
      {"kvm-clock", true, "kvm-clock, the counter scaled by the hypervisor's page"},
      {"tsc", true, "the counter itself (tsc)"},
      {"hpet", false, "(hpet) is not computed from the counter"},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.Source);
    host.SetClockSource(step.Source);
    // CLOCK_MONOTONIC takes a small step with the switch, here 300 ns back.
    host.MonotonicMinusSimulated -= 300;
    k.RunFor(10 * kMillisecond);
    const tscrate::ClockVerdict& verdict = k.keeper.Verdict();
    EXPECT_EQ(verdict.Trusted, step.Trusted);
    ASSERT_GE(verdict.Checks.size(), 2u);
    EXPECT_NE(verdict.Checks[1].Detail.find(step.KernelClockPiece), std::string::npos)
        << verdict.Checks[1].Detail;
    const engine::ClockReading reading = k.Read();
    const std::int64_t now = engine::SteadyNanoseconds(reading, host.MonotonicNanoseconds());
    EXPECT_GE(now, last);
    last = now;
    if (step.Trusted) {
      EXPECT_FALSE(verdict.Complete) << "the rate is checked again against the new source";
      k.RunFor(1100 * kMillisecond);
      EXPECT_TRUE(k.keeper.Verdict().Complete);
      EXPECT_TRUE(k.keeper.Verdict().Trusted);
      const engine::ClockReading settled = k.Read();
      ASSERT_TRUE(settled.Counting);
      EXPECT_GE(settled.MonotonicNanoseconds, last);
      last = settled.MonotonicNanoseconds;
      EXPECT_NEAR(static_cast<double>(settled.MonotonicNanoseconds - host.NowNanoseconds -
                                      host.MonotonicMinusSimulated),
                  0, 50);
    } else {
      EXPECT_TRUE(verdict.Complete);
      EXPECT_FALSE(reading.Counting);
    }
  }
}

// A CPU that comes online while the clocks run (here CPU 3, back after being taken down) has its
// counter compared before the verdict is complete again; one going away asks nothing.
TEST(ClockKeeper, ACpuThatComesOnlineIsComparedAgain) {
  ScriptedHost host = TrustedMachine();
  host.Cpus = {0, 1, 3};
  Keeper k(host);
  k.keeper.Start();
  k.RunFor(1100 * kMillisecond);
  ASSERT_TRUE(k.keeper.Verdict().Complete);
  host.Pairs.clear();
  host.Cpus = {0, 1};  // CPU 3 goes offline
  k.RunFor(100 * kMillisecond);
  EXPECT_TRUE(k.keeper.Verdict().Complete);
  EXPECT_TRUE(host.Pairs.empty());

  host.Cpus = {0, 1, 3};  // and comes back, its counter now far from the others'
  host.OffsetCycles[3] = 3000;
  k.RunFor(10 * kMillisecond);
  EXPECT_EQ(host.Pairs, (std::vector<std::pair<int, int>>{{0, 1}, {0, 3}}));
  EXPECT_FALSE(k.keeper.Verdict().Trusted);
  EXPECT_EQ(k.CheckKeys(),
            (std::vector<std::string>{"counter", "kernel_clock", "offsets failed", "rate"}));
  EXPECT_FALSE(k.Read().Counting);
}

// No thread can start (the process's limit of threads or of memory): neither the library's own,
// which runs the checks, nor the one an exchange between two CPUs needs. The CPUs' counters are
// then never compared, and the counter is refused with the cause, at once.
TEST(ClockKeeper, NoThreadToCompareTheCpusRefusesTheCounterNamingTheCause) {
  const std::system_error limit(std::make_error_code(std::errc::resource_unavailable_try_again));
  const char* const expected =
      "the CPUs' counters cannot be compared: cannot start a thread: Resource temporarily "
      "unavailable";
  for (const bool libraryThread : {true, false}) {
    ScriptedHost host = TrustedMachine();
    host.BeforeExchange = [&limit](int, int) { throw engine::ThreadStartFailure(limit); };
    Keeper k(host);
    k.keeper.Start();
    if (libraryThread) {
      k.keeper.ThreadCannotStart(engine::ThreadStartFailure(limit).what());
    } else {
      k.RunFor(10 * kMillisecond);
      // The first pair's failure is every pair's.
      EXPECT_EQ(host.Pairs, (std::vector<std::pair<int, int>>{{0, 1}}));
    }
    const tscrate::ClockVerdict& verdict = k.keeper.Verdict();
    EXPECT_FALSE(verdict.Trusted) << libraryThread;
    EXPECT_TRUE(verdict.Complete) << libraryThread;
    EXPECT_EQ(k.CheckKeys(),
              (std::vector<std::string>{"counter", "kernel_clock", "offsets failed"}));
    EXPECT_EQ(verdict.Checks.back().Detail, expected) << libraryThread;
    EXPECT_FALSE(k.Read().Counting) << libraryThread;
  }
}

struct LateCase {
  const char* What;
  std::int64_t OffsetCycles;  // CPU 3's counter ahead of CPU 0's
  engine::PerfTimeScaling Perf;
  std::int64_t RefusedAfter;  // of line, in ns
  const char* Refused;        // the check that fails
};

void PrintTo(const LateCase& c, std::ostream* out) {
  *out << c.What;
}

class ClockKeeperLateRefusal : public ::testing::TestWithParam<LateCase> {};

TEST_P(ClockKeeperLateRefusal, StopsTheLineWhenTheCheckFails) {
  const LateCase& c = GetParam();
  ScriptedHost host = TrustedMachine();
  host.OffsetCycles[3] = c.OffsetCycles;
  host.PerfAnswer = engine::Readout<engine::PerfTimeScaling>::Of(c.Perf);
  Keeper k(host);
  k.keeper.Start();
  k.RunFor(c.RefusedAfter - 10 * kMillisecond);
  EXPECT_TRUE(k.keeper.Verdict().Trusted) << "refused before its check could run";
  k.RunFor(20 * kMillisecond);
  const tscrate::ClockVerdict& verdict = k.keeper.Verdict();
  EXPECT_FALSE(verdict.Trusted);
  EXPECT_TRUE(verdict.Complete);
  ASSERT_FALSE(verdict.Checks.empty());
  EXPECT_EQ(verdict.Checks.back().Key, c.Refused);
  EXPECT_FALSE(verdict.Checks.back().Passed);
  EXPECT_FALSE(k.Read().Counting);
}

INSTANTIATE_TEST_SUITE_P(
    Checks, ClockKeeperLateRefusal,
    ::testing::Values(
        // 1000 cycles at 3 GHz: 333 ns, beyond the 100 ns the offsets may differ by.
        LateCase{"CPUs apart", 1000, kThreeGigahertz, 10 * kMillisecond, "offsets"},
        // The kernel's figure 1200 ppm above the counter's rate against CLOCK_MONOTONIC.
        LateCase{"the kernel's rate elsewhere", 0, {714969919u, 31}, 1000 * kMillisecond, "rate"}));

}  // namespace
