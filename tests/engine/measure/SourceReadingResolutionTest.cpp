// Each source's resolution, the step of its figure's last digit or of its integer scaling,
// which decides how far from the measurement the figure may lie and still agree with it.

#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <string>

#include "engine/kernel/ClockFiles.h"
#include "engine/measure/SourceReading.h"
#include "tests/engine/ScriptedHost.h"

namespace {

using testing_support::ScriptedHost;

struct ResolutionCase {
  const char* key;
  long double hz;
  long double resolutionHz;
};

// Test names show the case by its name rather than its bytes.
void PrintTo(const ResolutionCase& row, std::ostream* out) {
  *out << row.key;
}

// A machine with every source readable.
class SourceResolutionTest : public ::testing::TestWithParam<ResolutionCase> {};

TEST_P(SourceResolutionTest, MatchesTheFiguresFormat) {
  ScriptedHost machine;
  // "KVMKVMKVM\0\0\0" in EBX, ECX, EDX; the hypervisor's leaves up to 0x40000010.
  machine.Leaves = {
      {0, {0x16}},
      // Crystal of 25 MHz, counter to crystal 250 / 3: a step of ECX moves the rate 83.3 Hz.
      {0x15, {3, 250, 25000000}},
      {0x16, {2100, 3700, 100}},
      {0x40000000, {0x40000010, 0x4b4d564b, 0x564b4d56, 0x4d}},
      {0x40000010, {2096013, 1000000}},
  };
  // 1e9 * 2^31 / (2^30 + 3): a step of mult moves the rate by rate / mult.
  machine.PerfAnswer = engine::Readout<engine::PerfTimeScaling>::Of({1073741827u, 31});
  machine.LogAnswer =
      engine::Readout<std::string>::Of("[ 0.1] tsc: Detected 2096.013 MHz processor\n");
  tscrate::ClockContext context;
  context.Hypervisor = true;
  context.KernelFrequencyAvailable = true;
  context.KernelFrequencyHz = 2100000000.0;
  context.KernelFrequencySource = "base frequency of cpu0";

  for (const tscrate::RateSource& source :
       engine::ReadSources(machine, context, machine.LogAnswer)) {
    if (source.Key != GetParam().key) {
      continue;
    }
    ASSERT_TRUE(source.Available) << source.Unavailable;
    EXPECT_NEAR(source.Hz, static_cast<double>(GetParam().hz), 1e-3);
    EXPECT_NEAR(source.ResolutionHz, static_cast<double>(GetParam().resolutionHz),
                static_cast<double>(GetParam().resolutionHz) * 1e-12);
    return;
  }
  FAIL() << "no source " << GetParam().key;
}

constexpr long double kPerfHz = 2.0e9L * 1073741824.0L / 1073741827.0L;

INSTANTIATE_TEST_SUITE_P(
    Sources, SourceResolutionTest,
    ::testing::Values(ResolutionCase{"boot_log", 2096013000.0L, 1.0e3L},
                      ResolutionCase{"kernel_figure", 2100000000.0L, 1.0e3L},
                      ResolutionCase{"cpuid_40000010", 2096013000.0L, 1.0e3L},
                      ResolutionCase{"cpuid_16", 2100000000.0L, 1.0e6L},
                      ResolutionCase{"perf_page", kPerfHz, kPerfHz / 1073741827.0L},
                      ResolutionCase{"cpuid_15", 25000000.0L * 250 / 3, 250.0L / 3}));

}  // namespace
