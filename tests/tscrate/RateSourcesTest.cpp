// The sources of the rate through the public header: the comparison on a table of cases, the
// real machine's sources for plausibility only.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include "tscrate/tscrate.h"
#include "tscrate/Platform.h"

namespace {

using namespace std::chrono_literals;

// Tests how a source's stated rate is compared with a measured one, then what the machine's own
// sources report. The helper builds an available source with a chosen rate and resolution, which
// the comparison tests pass to Compare with measured rates of their own. The remaining tests take
// the list from ReadRateSources: one checks the form of each entry, the other compares the clock's
// own conversion with a fresh measurement.
tscrate::RateSource Source(double hz, double resolutionHz) {
  tscrate::RateSource source;
  source.Key = "cpuid_16";
  source.Available = true;
  source.Hz = hz;
  source.ResolutionHz = resolutionHz;
  return source;
}

TEST(CompareSource, AgreesWithinResolutionPlusUncertaintyOnly) {
  struct Row {
    double SourceHz;
    double ResolutionHz;
    double MeasuredHz;
    double UncertaintyHz;
    double Ppm;
    bool Agrees;
  };
  // Ppm is the signed distance from the measured rate: 1000 Hz above 2 GHz is 0.5, 2000 Hz below
  // is -1. Agreement needs that distance to be at most resolution plus uncertainty, the limit
  // included. The fourth row allows 1000 + 500 = 1500 Hz and is 2000 Hz off, so it disagrees.
  const Row rows[] = {
      {2000001000.0, 1000.0, 2000000000.0, 0.0, 0.5, true},      // just at the resolution
      {2000001000.0, 999.0, 2000000000.0, 0.0, 0.5, false},      // one Hz short of it
      {2000001000.0, 999.0, 2000000000.0, 1.0, 0.5, true},       // the uncertainty makes it up
      {1999998000.0, 1000.0, 2000000000.0, 500.0, -1.0, false},  // below, too far
      {2100000000.0, 1.0e6, 2000000000.0, 0.0, 50000.0, false},
  };
  for (const Row& row : rows) {
    const tscrate::SourceComparison comparison =
        tscrate::Compare(Source(row.SourceHz, row.ResolutionHz), row.MeasuredHz, row.UncertaintyHz);
    EXPECT_TRUE(comparison.Compared) << row.SourceHz;
    EXPECT_NEAR(comparison.Ppm, row.Ppm, 1e-9) << row.SourceHz;
    EXPECT_EQ(comparison.Agrees, row.Agrees) << row.SourceHz << " " << row.ResolutionHz;
  }
}

// The overload that takes a Rate must use its uncertainty too: the rates are 1000 Hz apart and the
// resolution covers 999, so without the last 1 Hz they would not agree.
TEST(CompareSource, TakesAMeasurementsRateAndItsUncertainty) {
  tscrate::Rate measured;
  measured.Hz = 2000000000.0;
  measured.UncertaintyHz = 1.0;
  const tscrate::SourceComparison comparison =
      tscrate::Compare(Source(2000001000.0, 999.0), measured);
  EXPECT_TRUE(comparison.Compared);
  EXPECT_TRUE(comparison.Agrees);
  EXPECT_NEAR(comparison.Ppm, 0.5, 1e-9);
}

TEST(CompareSource, RefusesWhatCannotBeCompared) {
  tscrate::RateSource missing = Source(2.0e9, 1.0);
  missing.Available = false;
  const double nan = std::nan("");
  // The unavailable source carries good figures, so the flag alone must refuse it. The last
  // measured rate is positive but so small that dividing by it overflows a double to infinity.
  const std::vector<std::pair<tscrate::RateSource, double>> cases = {
      {missing, 2.0e9},          {Source(2.0e9, 1.0), 0.0}, {Source(2.0e9, 1.0), -2.0e9},
      {Source(2.0e9, 1.0), nan}, {Source(nan, 1.0), 2.0e9}, {Source(2.0e9, 1.0), 1.0e-320},
  };
  for (const auto& [source, measuredHz] : cases) {
    const tscrate::SourceComparison comparison = tscrate::Compare(source, measuredHz, 0.0);
    EXPECT_FALSE(comparison.Compared) << source.Hz << " against " << measuredHz;
    EXPECT_FALSE(comparison.Agrees) << source.Hz << " against " << measuredHz;
  }
}

TEST(RateSourcesOnThisMachine, EverySourceHasAFigureOrAReason) {
  const std::vector<tscrate::RateSource> sources = tscrate::ReadRateSources();
  // The order counts, as entries are matched by position; on Windows two more follow the common
  // seven.
  std::vector<std::string> keys = {"pvclock",        "perf_page",     "cpuid_15", "cpuid_16",
                                   "cpuid_40000010", "kernel_figure", "boot_log"};
#if TSCRATE_WINDOWS
  keys.insert(keys.end(), {"qpc", "windows_mhz"});
#endif
  // Stops the test on a mismatch, because the loop indexes keys by the position in sources.
  ASSERT_EQ(sources.size(), keys.size());
  int clockScaling = 0;
  for (std::size_t i = 0; i < sources.size(); ++i) {
    const tscrate::RateSource& source = sources[i];
    EXPECT_EQ(source.Key, keys[i]);
    EXPECT_FALSE(source.Name.empty()) << source.Key;
    EXPECT_FALSE(source.Description.empty()) << source.Key;
    if (source.Available) {
      // Any counter of this century runs between 100 MHz and 100 GHz.
      EXPECT_GT(source.Hz, 1.0e8) << source.Key;
      EXPECT_LT(source.Hz, 1.0e11) << source.Key;
      // The resolution is part of the tolerance in Compare, so an available source must state one
      // above zero.
      EXPECT_GT(source.ResolutionHz, 0.0) << source.Key;
      EXPECT_LT(source.ResolutionHz, 1.0e7) << source.Key;
      EXPECT_TRUE(source.Unavailable.empty()) << source.Key;
    } else {
      EXPECT_FALSE(source.Unavailable.empty()) << source.Key;
    }
    clockScaling += source.ClockScaling ? 1 : 0;
  }
  // At most one source may be marked as the clock's conversion; the count of 0 or 1 then decides
  // whether a note is due.
  EXPECT_LE(clockScaling, 1);
  // The note speaks exactly when no source is the clock's conversion.
  EXPECT_EQ(tscrate::ClockScalingNote().empty(), clockScaling == 1);
}

TEST(RateSourcesOnThisMachine, TheClocksOwnConversionIsNearAMeasurement) {
  const tscrate::RateResult measured = tscrate::MeasureRate(200ms);
  // A failed measurement leaves nothing to compare with, so the test is skipped and not failed.
  if (!measured) {
    GTEST_SKIP() << tscrate::Describe(measured.Error);
  }
  for (const tscrate::RateSource& source : tscrate::ReadRateSources()) {
    if (!source.ClockScaling || !source.Available) {
      continue;
    }
    const tscrate::SourceComparison comparison = tscrate::Compare(source, measured.Value);
    EXPECT_TRUE(comparison.Compared);
    // Plausibility only: the measurement repeats this conversion, so they lie far closer than
    // this; a busy machine must not fail the test.
    EXPECT_LT(std::fabs(comparison.Ppm), 100.0) << source.Key;
  }
}

}  // namespace
