/*
 * Checks how a measured rate gets its error figure and how it is restated in true seconds. The
 * first test feeds per-test outcomes and a series summary to one function and expects the larger
 * uncertainty back. The second builds a kernel clock adjustment for each table row, passes it with
 * a fixed raw rate, and compares both the correction in ppm and the corrected rate. A final case
 * covers an adjustment that could not be read.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>

#include "cli/sources/MeasurementUncertainty.h"
#include "cli/sources/TrueSeconds.h"
#include "tests/support/NearInExtendedPrecision.h"

namespace {

using testing_support::Near;

TEST(MeasurementUncertaintyTest, IsTheLargerOfSpreadAndTestUncertainty) {
  tscrate::Rate precise;
  precise.UncertaintyHz = 3;
  const std::vector<cli::TestOutcome> preciseTests = {{1, precise}, {1, precise}};
  // preciseTests holds its own copies, so it stays at 3 while mixed gets 4. A test without a rate
  // adds nothing, which leaves classic with the deviation of 2 alone.
  precise.UncertaintyHz = 4;
  const std::vector<cli::TestOutcome> mixed = {{1, precise}, {1, std::nullopt}};
  const std::vector<cli::TestOutcome> classic = {{1, std::nullopt}, {1, std::nullopt}};
  timebase::SeriesSummary summary;
  summary.DeviationHz = 2;
  EXPECT_EQ(cli::MeasurementUncertaintyHz(preciseTests, summary), 3);
  EXPECT_EQ(cli::MeasurementUncertaintyHz(mixed, summary), 4);
  EXPECT_EQ(cli::MeasurementUncertaintyHz(classic, summary), 2);
  summary.DeviationHz = 5;
  EXPECT_EQ(cli::MeasurementUncertaintyHz(preciseTests, summary), 5);
}

struct TrueSecondsCase {
  const char* Name;
  bool Synchronized;
  long ScaledFrequency;  // ppm * 65536
  long Tick;
  long double CorrectionPpm;
  long double TrueHz;  // 0: none
};

TEST(TrueSecondsTest, TheCorrectionIsDividedOutWithItsSign) {
  // A positive correction makes the system clock run faster than the raw clock: the raw
  // second is longer than a true one, so a true second holds fewer cycles.
  constexpr long double kRawHz = 2.0e9L;
  // The correction is ScaledFrequency / 65536 plus the tick's excess over the nominal 10000 us.
  // One extra microsecond is 1/10000, or 100 ppm, so -50 and a tick of 10001 give 50.
  const TrueSecondsCase cases[] = {
      {"faster system clock", true, 10L * 65536, 10000, 10, kRawHz / 1.00001L},
      {"slower system clock", true, -20L * 65536, 10000, -20, kRawHz / 0.99998L},
      {"fraction of a ppm", true, 32768, 10000, 0.5L, kRawHz / 1.0000005L},
      {"a longer tick", true, 0, 10001, 100, kRawHz / 1.0001L},
      {"tick and frequency add", true, -50L * 65536, 10001, 50, kRawHz / 1.00005L},
      {"not synchronized", false, 10L * 65536, 10000, 10, 0},
  };
  for (const TrueSecondsCase& c : cases) {
    tscrate::TimeAdjustment adjustment;
    adjustment.Available = true;
    adjustment.Synchronized = c.Synchronized;
    adjustment.ScaledFrequencyPpm = c.ScaledFrequency;
    adjustment.TickMicroseconds = c.Tick;
    adjustment.NominalTickMicroseconds = 10000;
    const cli::TrueSecondsFinding finding = cli::TrueSecondsRate(adjustment, kRawHz);
    // The correction is expected even from an unsynchronized clock; only the true rate is withheld
    // there.
    ASSERT_TRUE(finding.CorrectionPpm) << c.Name;
    EXPECT_TRUE(Near(*finding.CorrectionPpm, c.CorrectionPpm, 1e-9L)) << c.Name;
    if (c.TrueHz == 0) {
      EXPECT_FALSE(finding.TrueRateHz) << c.Name;
      EXPECT_NE(finding.Unavailable.find("not synchronized"), std::string::npos) << c.Name;
    } else {
      ASSERT_TRUE(finding.TrueRateHz) << c.Name;
      EXPECT_TRUE(Near(*finding.TrueRateHz, c.TrueHz, 1e-6L)) << c.Name;
    }
  }
  // The reason given with an unreadable adjustment must come through unchanged.
  const cli::TrueSecondsFinding failed =
      cli::TrueSecondsRate(tscrate::TimeAdjustment{false, "ntp_adjtime failed"}, kRawHz);
  EXPECT_FALSE(failed.CorrectionPpm);
  EXPECT_FALSE(failed.TrueRateHz);
  EXPECT_EQ(failed.Unavailable, "ntp_adjtime failed");
}

}  // namespace
