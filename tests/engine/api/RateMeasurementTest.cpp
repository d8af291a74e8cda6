// MeasureRate at the library's boundary, on a scripted machine: the wait is checked before
// anything is measured, a processor without a counter is refused, the measurement's figures are
// given as they are, and whatever ends it becomes an error value with its sentence. What the
// measurement itself does is tested in tests/engine/measure/.

#include <gtest/gtest.h>

#include <chrono>
#include <new>
#include <ostream>
#include <string>
#include <vector>

#include "tscrate/tscrate.h"
#include "engine/base/MeasureFailure.h"
#include "engine/machine/RealMachine.h"
#include "engine/measure/RateMeasurement.h"
#include "tests/engine/MachineUnderTest.h"
#include "tests/engine/RowNames.h"
#include "tests/engine/ScriptedHost.h"

namespace {

using tscrate::MeasureError;
using namespace std::chrono_literals;
using testing_support::ScriptedHost;

tscrate::RateResult MeasureOn(engine::Host& host, std::chrono::nanoseconds wait,
                              const tscrate::MeasureSettings& settings = {}) {
  return testing_support::On(host, [&] { return tscrate::MeasureRate(wait, settings); });
}

// The measurement's own figures, as the engine gives them, are the public call's: held on CPU 1
// with brackets left out, and unpinned, with the CPUs it ran on.
TEST(MeasureRate, GivesTheMeasurementsFiguresAsTheyAre) {
  for (const bool unpinned : {false, true}) {
    const auto script = [unpinned](ScriptedHost& host) {
      host.StalledBrackets = {{10, 1000}, {5000, 30}, {20000, 5}};
      if (unpinned) {
        host.CpuToPin = -1;
        host.Migrations = {{-1, 0, 3}, {-1, 9000, 0}};
      }
    };
    ScriptedHost forEngine;
    script(forEngine);
    const engine::MeasuredRate measured = engine::MeasureRate(forEngine, 1.0e-3L, unpinned);
    ScriptedHost forLibrary;
    script(forLibrary);
    tscrate::MeasureSettings settings;
    settings.AllowUnpinned = unpinned;
    const tscrate::RateResult result = MeasureOn(forLibrary, 1ms, settings);

    ASSERT_TRUE(result) << unpinned << ": " << result.Detail;
    EXPECT_EQ(result.Value.Hz, static_cast<double>(measured.FrequencyHz)) << unpinned;
    EXPECT_EQ(result.Value.UncertaintyHz, static_cast<double>(measured.UncertaintyHz)) << unpinned;
    EXPECT_GT(result.Value.UncertaintyHz, 0.0) << unpinned;
    EXPECT_EQ(result.Value.SamplesUsed, measured.SamplesUsed) << unpinned;
    EXPECT_EQ(result.Value.SamplesRejected, 2) << unpinned;
    EXPECT_EQ(result.Value.NarrowestBracketCycles, 60.0) << unpinned;
    EXPECT_EQ(result.Value.Cpu, unpinned ? -1 : 1);
    EXPECT_EQ(result.Value.CpusSeen, measured.CpusSeen) << unpinned;
    EXPECT_EQ(result.Value.CpusSeen.size(), unpinned ? 2u : 1u);
  }
}

// Scripted counters whose processor may declare no counter, and whose clock may fail from its
// 1000th read: with a sentence of its own, or by memory running out.
class FaultyMachine : public ScriptedHost {
 public:
  enum class ClockFault { None, Unreadable, OutOfMemory };
  bool noCounter = false;
  ClockFault clockFault = ClockFault::None;

  engine::CpuidRegisters Cpuid(std::uint32_t leaf) override {
    return noCounter ? engine::CpuidRegisters{} : ScriptedHost::Cpuid(leaf);
  }
  std::int64_t ReadClockNanoseconds() override {
    if (clockFault != ClockFault::None && ++clockReads_ >= 1000) {
      if (clockFault == ClockFault::OutOfMemory) {
        throw std::bad_alloc();
      }
      throw engine::MeasureFailure(MeasureError::Failed, "The clock cannot be read");
    }
    return ScriptedHost::ReadClockNanoseconds();
  }

 private:
  int clockReads_ = 0;
};

struct Case {
  const char* what;
  std::chrono::nanoseconds wait;
  void (*script)(FaultyMachine&);
  MeasureError expected;
  const char* detail = nullptr;  // none: the detail is Describe(expected)
};

void PrintTo(const Case& c, std::ostream* out) {
  *out << c.what;
}

class MeasureRateFailure : public ::testing::TestWithParam<Case> {};

TEST_P(MeasureRateFailure, IsAnErrorValueAndTheAffinityIsRestored) {
  const Case& c = GetParam();
  FaultyMachine machine;
  c.script(machine);
  const tscrate::RateResult result = MeasureOn(machine, c.wait);
  EXPECT_EQ(result.Error, c.expected) << c.what << ": " << tscrate::Describe(result.Error);
  EXPECT_EQ(result.Detail, c.detail == nullptr ? tscrate::Describe(c.expected) : c.detail)
      << c.what;
  EXPECT_FALSE(machine.Pinned) << c.what;
  if (c.expected == MeasureError::InvalidWait || c.expected == MeasureError::NoCounter) {
    EXPECT_EQ(machine.PinCalls, 0) << c.what << ": refused before measuring";
  }
}

using ClockFault = FaultyMachine::ClockFault;
INSTANTIATE_TEST_SUITE_P(
    Failures, MeasureRateFailure,
    ::testing::Values(
        Case{"no wait", 0ns, [](FaultyMachine&) {}, MeasureError::InvalidWait},
        Case{"a wait below zero", -1ns, [](FaultyMachine&) {}, MeasureError::InvalidWait},
        // The longest wait is a million seconds: one is measured (until the clock fails, for
        // want of a million seconds' samples), a nanosecond more refused.
        Case{"a wait of the longest", 1000000s,
             [](FaultyMachine& m) { m.clockFault = ClockFault::Unreadable; }, MeasureError::Failed,
             "The clock cannot be read"},
        Case{"a wait past the longest", 1000000s + 1ns, [](FaultyMachine&) {},
             MeasureError::InvalidWait},
        Case{"no counter", 1ms, [](FaultyMachine& m) { m.noCounter = true; },
             MeasureError::NoCounter},
        // A failure without a sentence of its own, and one with it.
        Case{"cannot pin", 1ms, [](FaultyMachine& m) { m.CpuToPin = -1; }, MeasureError::CannotPin},
        Case{"clock unreadable", 1ms,
             [](FaultyMachine& m) { m.clockFault = ClockFault::Unreadable; }, MeasureError::Failed,
             "The clock cannot be read"},
        // Anything else thrown is Failed, and nothing escapes.
        Case{"memory runs out", 1ms,
             [](FaultyMachine& m) { m.clockFault = ClockFault::OutOfMemory; },
             MeasureError::Failed}),
    testing_support::RowNames());

// Describe and ReferenceClock have no machine to ask: they name the reference clock of the system
// the library was built for, as that system's machine names it.
TEST(Describe, AStoppedClockIsThisSystemsReferenceClock) {
  engine::RealMachine machine;
  EXPECT_EQ(tscrate::ReferenceClock(), machine.Facts().ReferenceClock);
  EXPECT_EQ(tscrate::Describe(MeasureError::ClockStopped),
            engine::ClockStoppedSentence(machine.Facts().ReferenceClock));
}

}  // namespace
