#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>

#include "engine/measure/SourceReading.h"
#include "tests/engine/ScriptedHost.h"
#include "tests/support/NearInExtendedPrecision.h"

namespace {

using testing_support::ScriptedHost;

using testing_support::Near;

struct ScalingCase {
  std::uint32_t Multiplier;
  int Shift;
  long double Hz;
};

TEST(SourceReading, PvclockScalingGivesCyclesPerSecond) {
  // ns = ((cycles shifted by shift) * mul) >> 32.
  const ScalingCase cases[] = {
      {2147483648u, 0, 2.0e9L},  // mul 2^31: 2 cycles a nanosecond
      {2147483648u, 1, 1.0e9L},  // shifted left once: half the rate
      {2147483648u, -1, 4.0e9L},
  };
  for (const ScalingCase& c : cases) {
    const engine::PvclockScaling scaling{c.Multiplier, static_cast<std::int8_t>(c.Shift), 1};
    EXPECT_EQ(engine::PvclockRateHz(scaling), c.Hz) << c.Multiplier << " " << c.Shift;
  }
  // This machine's page: the kernel's figure is 2096.013 MHz, the page's is exact.
  EXPECT_TRUE(Near(engine::PvclockRateHz({4098225818u, -1, 1}), 2096013000.1309L, 0.0001L));
}

TEST(SourceReading, PerfScalingGivesCyclesPerSecond) {
  // ns = (cycles * mult) >> shift.
  const ScalingCase cases[] = {
      {2147483648u, 31, 1.0e9L},
      {1073741824u, 31, 2.0e9L},
      {1u << 20, 20, 1.0e9L},
  };
  for (const ScalingCase& c : cases) {
    const engine::PerfTimeScaling scaling{c.Multiplier, static_cast<std::uint16_t>(c.Shift)};
    EXPECT_EQ(engine::PerfRateHz(scaling), c.Hz) << c.Multiplier << " " << c.Shift;
  }
}

const tscrate::RateSource& Find(const std::vector<tscrate::RateSource>& sources,
                                const std::string& key) {
  for (const tscrate::RateSource& source : sources) {
    if (source.Key == key) {
      return source;
    }
  }
  throw std::runtime_error("no source " + key);
}

struct CpuidCase {
  const char* Name;
  std::map<std::uint32_t, engine::CpuidRegisters> Leaves;
  bool Hypervisor;
  const char* Key;
  long double Hz;           // 0: not available
  const char* ReasonPiece;  // with Hz 0
};

TEST(SourceReading, CpuidLeavesAreReadWithinTheirRangeOnly) {
  // "KVMKVMKVM\0\0\0" in EBX, ECX, EDX.
  const engine::CpuidRegisters kvmUpTo10{0x40000010, 0x4b4d564b, 0x564b4d56, 0x4d};
  const engine::CpuidRegisters kvmUpTo01{0x40000001, 0x4b4d564b, 0x564b4d56, 0x4d};
  const CpuidCase cases[] = {
      {"crystal and ratio",
       {{0, {0x16}}, {0x15, {2, 176, 24000000}}},
       false,
       "cpuid_15",
       2112000000.0L,
       ""},
      {"leaf 0x15 the highest",
       {{0, {0x15}}, {0x15, {2, 176, 24000000}}},
       false,
       "cpuid_15",
       2112000000.0L,
       ""},
      {"leaf 0x15 above the highest",
       {{0, {0xd}}, {0x15, {2, 176, 24000000}}},
       false,
       "cpuid_15",
       0,
       "highest leaf 0xd"},
      {"no crystal",
       {{0, {0x16}}, {0x15, {2, 176, 0}}},
       false,
       "cpuid_15",
       0,
       "no crystal frequency"},
      {"no ratio", {{0, {0x16}}, {0x15, {0, 0, 24000000}}}, false, "cpuid_15", 0, "no counter"},
      {"base frequency",
       {{0, {0x16}}, {0x16, {2100, 3700, 100}}},
       false,
       "cpuid_16",
       2100000000.0L,
       ""},
      // The frequency is EAX's low 16 bits; the reserved high ones are left out.
      {"base frequency above 4095 MHz",
       {{0, {0x16}}, {0x16, {0xffff0000u | 4700u, 5200, 100}}},
       false,
       "cpuid_16",
       4700000000.0L,
       ""},
      {"base frequency zero",
       {{0, {0x16}}, {0x16, {0, 0, 0}}},
       false,
       "cpuid_16",
       0,
       "no base frequency"},
      {"hypervisor's kHz",
       {{0x40000000, kvmUpTo10}, {0x40000010, {2096013, 1000000}}},
       true,
       "cpuid_40000010",
       2096013000.0L,
       ""},
      {"hypervisor without the leaf",
       {{0x40000000, kvmUpTo01}},
       true,
       "cpuid_40000010",
       0,
       "(\"KVMKVMKVM\") does not offer leaf 0x40000010 (highest leaf 0x40000001)"},
      // On bare metal the hypervisor range answers with other leaves' data; it is not asked.
      {"no hypervisor",
       {{0x40000000, kvmUpTo10}, {0x40000010, {2096013}}},
       false,
       "cpuid_40000010",
       0,
       "not running under a hypervisor"},
      // Off x86-64 the Host answers every leaf with zeros.
      {"no CPUID, crystal", {}, false, "cpuid_15", 0, "not an x86 processor"},
      {"no CPUID, base frequency", {}, false, "cpuid_16", 0, "not an x86 processor"},
      {"no CPUID, hypervisor", {}, false, "cpuid_40000010", 0, "not an x86 processor"},
  };
  for (const CpuidCase& c : cases) {
    ScriptedHost machine;
    machine.Leaves = c.Leaves;
    tscrate::ClockContext context;
    context.Hypervisor = c.Hypervisor;
    const auto sources = engine::ReadSources(machine, context, machine.LogAnswer);
    const tscrate::RateSource& source = Find(sources, c.Key);
    if (c.Hz == 0) {
      EXPECT_FALSE(source.Available) << c.Name;
      EXPECT_NE(source.Unavailable.find(c.ReasonPiece), std::string::npos)
          << c.Name << ": " << source.Unavailable;
    } else {
      ASSERT_TRUE(source.Available) << c.Name << ": " << source.Unavailable;
      EXPECT_EQ(source.Hz, static_cast<double>(c.Hz)) << c.Name;
    }
  }
}

TEST(SourceReading, TheClockSourcesOwnConversionIsMarked) {
  ScriptedHost machine;
  machine.PvclockAnswer = engine::Readout<engine::PvclockScaling>::Of({4098225818u, -1, 1});
  machine.PerfAnswer = engine::Readout<engine::PerfTimeScaling>::Of({1073741824u, 31});
  machine.LogAnswer =
      engine::Readout<std::string>::Of("[ 0.1] tsc: Detected 2096.013 MHz processor\n");
  tscrate::ClockContext context;
  for (const char* clock : {"kvm-clock", "tsc", "hpet"}) {
    context.ClockSource = clock;
    const auto sources = engine::ReadSources(machine, context, machine.LogAnswer);
    EXPECT_EQ(Find(sources, "pvclock").ClockScaling, std::string(clock) == "kvm-clock");
    EXPECT_EQ(Find(sources, "perf_page").ClockScaling, std::string(clock) == "tsc");
    EXPECT_EQ(engine::ClockScalingNote(machine, context).empty(), std::string(clock) != "hpet")
        << clock;
    EXPECT_TRUE(Near(Find(sources, "boot_log").Hz, 2096013000.0L, 0.001L));
    // One step of the multiplier: 2096013000 / 4098225818 Hz.
    EXPECT_TRUE(Near(Find(sources, "pvclock").ResolutionHz, 0.5114L, 0.0001L));
  }
  machine.LogAnswer = engine::Readout<std::string>::Missing("the kernel log is not readable");
  const auto sources = engine::ReadSources(machine, context, machine.LogAnswer);
  EXPECT_EQ(Find(sources, "boot_log").Unavailable, "the kernel log is not readable");
  EXPECT_FALSE(Find(sources, "kernel_figure").Available);
}

TEST(SourceReading, AgreementIsWithinResolutionPlusUncertainty) {
  tscrate::RateSource source;
  source.Available = true;
  source.Hz = 2000001000.0;
  source.ResolutionHz = 1000;
  struct Row {
    double MeasuredHz;
    double UncertaintyHz;
    bool Agrees;
  };
  const Row rows[] = {
      {2000000000.0, 0, true},       // exactly one resolution step away
      {2000000000.0 - 1, 0, false},  // one Hz beyond it
      {2000000000.0 - 1, 1, true},   // the measurement's uncertainty covers that Hz
      {2000002000.0, 0, true},       // on the other side
      {2000002001.0, 0, false},
  };
  for (const Row& row : rows) {
    const tscrate::SourceComparison comparison =
        tscrate::Compare(source, row.MeasuredHz, row.UncertaintyHz);
    ASSERT_TRUE(comparison.Compared);
    EXPECT_EQ(comparison.Agrees, row.Agrees) << row.MeasuredHz;
    EXPECT_EQ(comparison.Ppm > 0, source.Hz > row.MeasuredHz);
  }
  EXPECT_TRUE(Near(tscrate::Compare(source, 2000000000.0, 0).Ppm, 0.5L, 1e-12L));
  source.Available = false;
  EXPECT_FALSE(tscrate::Compare(source, 2000000000.0, 0).Compared);
}

}  // namespace
