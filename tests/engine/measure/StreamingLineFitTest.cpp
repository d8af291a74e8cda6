#include "engine/measure/StreamingLineFit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <ostream>
#include <random>

#include "engine/base/MeasureFailure.h"

namespace {

using engine::ExactSegment;
using engine::FittedLine;
using engine::kFitBlocks;
using engine::StreamingLineFit;
using engine::WideInteger;

// A few units in the last place of an extended real.
long double LastPlaces(long double value, int places) {
  return std::abs(value) * std::numeric_limits<long double>::epsilon() * places;
}

struct ExactLine {
  const char* what;
  std::int64_t slope;    // y units per x unit
  std::int64_t originY;  // y at x = 0
  std::int64_t span;     // x from 0 to span
  std::int64_t points;
};

// Test names show the case by its name rather than its bytes.
void PrintTo(const ExactLine& row, std::ostream* out) {
  *out << row.what;
}

class ExactLineTest : public ::testing::TestWithParam<ExactLine> {};

TEST_P(ExactLineTest, GivesItsSlopeToTheLastPlacesAndNoUncertainty) {
  const ExactLine& line = GetParam();
  StreamingLineFit fit(line.span);
  for (std::int64_t i = 0; i < line.points; ++i) {
    const std::int64_t x =
        static_cast<std::int64_t>(static_cast<WideInteger>(line.span) * i / (line.points - 1));
    fit.Add(x, static_cast<WideInteger>(line.originY) + static_cast<WideInteger>(line.slope) * x);
  }
  const FittedLine fitted = fit.Fit();
  const auto slope = static_cast<long double>(line.slope);
  EXPECT_LE(std::abs(fitted.Slope - slope), LastPlaces(slope, 4)) << line.what;
  EXPECT_LE(fitted.StandardError, LastPlaces(slope, 4)) << line.what;
  EXPECT_EQ(fitted.BlocksUsed, kFitBlocks) << line.what;
  EXPECT_EQ(fit.Count(), line.points) << line.what;
}

INSTANTIATE_TEST_SUITE_P(
    Lines, ExactLineTest,
    ::testing::Values(
        ExactLine{"one segment a block", 6, 0, 10'000'000, 100'000},
        // Points farther apart in y than a segment takes: each block holds many segments.
        ExactLine{"steep", 3'000'000, 0, 100'000'000, 20'000},
        // Farther apart in x than a segment takes, over the longest wait in nanoseconds.
        ExactLine{"longest wait", 8, 0, 1'000'000'000'000'000, 50'000}));

// A segment filled to its limits: as many points as it takes, half of them as far from the
// first as it takes. Every sum is then as large as it can get and still exact.
TEST(ExactSegment, SumsStayExactAtItsLimits) {
  constexpr std::int64_t kFarX = ExactSegment::kLimitX - 1;
  constexpr WideInteger kFarY = ExactSegment::kLimitY - 1;
  ExactSegment segment;
  for (std::int64_t i = 0; i < ExactSegment::kSegmentPoints; ++i) {
    ASSERT_TRUE(segment.Accepts(i % 2 == 0 ? 0 : kFarX, i % 2 == 0 ? 0 : kFarY));
    segment.Add(i % 2 == 0 ? 0 : kFarX, i % 2 == 0 ? 0 : kFarY);
  }
  EXPECT_FALSE(segment.Accepts(0, 0));  // full

  const engine::LineMoments m = segment.Moments();
  const auto n = static_cast<long double>(ExactSegment::kSegmentPoints);
  const auto x = static_cast<long double>(kFarX);
  const auto y = static_cast<long double>(kFarY);
  EXPECT_EQ(m.Count, n);
  EXPECT_EQ(m.MeanX, x / 2);
  EXPECT_EQ(m.MeanY, y / 2);
  EXPECT_LE(std::abs(m.SquaresX - n * x * x / 4), LastPlaces(n * x * x, 1));
  EXPECT_LE(std::abs(m.ProductsXY - n * x * y / 4), LastPlaces(n * x * y, 1));
}

TEST(ExactSegment, StartsAnewBeyondItsReach) {
  ExactSegment segment;
  segment.Add(1000, 5000);
  EXPECT_TRUE(segment.Accepts(1000 + ExactSegment::kLimitX - 1, 5000 - ExactSegment::kLimitY + 1));
  EXPECT_FALSE(segment.Accepts(1000 + ExactSegment::kLimitX, 5000));
  EXPECT_FALSE(segment.Accepts(1000 - ExactSegment::kLimitX, 5000));
  EXPECT_FALSE(segment.Accepts(1000, 5000 + ExactSegment::kLimitY));
  EXPECT_FALSE(segment.Accepts(1000, 5000 - ExactSegment::kLimitY));
}

// The slope's standard error is to hold on noisy points: over many lines, the fitted slope lies
// within one error of the true one in about two thirds of them and within two in about 95 %,
// also when the noise is correlated from point to point. The noise is drawn from a fixed seed.
struct Noise {
  const char* what;
  // Each point's error is correlation * (the previous point's) + sqrt(1 - correlation^2) * a
  // fresh normal draw: 0 is white noise; near 1 the errors wander over many points.
  double correlation;
};

// Test names show the case by its name rather than its bytes.
void PrintTo(const Noise& row, std::ostream* out) {
  *out << row.what;
}

class NoisyLineTest : public ::testing::TestWithParam<Noise> {};

TEST_P(NoisyLineTest, StandardErrorCoversTheTrueSlope) {
  constexpr int kLines = 300;
  constexpr std::int64_t kPoints = 8000;
  constexpr std::int64_t kSpan = 8'000'000;
  constexpr long double kSlope = 6;
  constexpr double kSigma = 1000;  // in y units, so that whole-number y keeps the noise
  std::mt19937_64 random(20261215);
  std::normal_distribution<double> normal;
  const double fresh = std::sqrt(1 - GetParam().correlation * GetParam().correlation);

  int withinOne = 0;
  int withinTwo = 0;
  long double squaredMisses = 0;
  long double errors = 0;
  for (int line = 0; line < kLines; ++line) {
    StreamingLineFit fit(kSpan);
    double error = normal(random);
    for (std::int64_t i = 0; i < kPoints; ++i) {
      error = GetParam().correlation * error + fresh * normal(random);
      const std::int64_t x = kSpan * i / (kPoints - 1);
      fit.Add(
          x, static_cast<WideInteger>(std::llround(6.0 * static_cast<double>(x) + kSigma * error)));
    }
    const FittedLine fitted = fit.Fit();
    const long double miss = std::abs(fitted.Slope - kSlope);
    withinOne += miss <= fitted.StandardError ? 1 : 0;
    withinTwo += miss <= 2 * fitted.StandardError ? 1 : 0;
    squaredMisses += miss * miss;
    errors += fitted.StandardError;
  }
  // With 300 lines the shares scatter by about 3 and 1.3 points around 68 % and 95 %.
  EXPECT_GE(withinOne, kLines * 60 / 100) << GetParam().what;
  EXPECT_GE(withinTwo, kLines * 90 / 100) << GetParam().what;
  // Holding is not enough: an error many times the real scatter would hold too. Taking the
  // largest of three jackknifes, two of them on few groups, costs about a factor of two here.
  const long double realScatter = std::sqrt(squaredMisses / kLines);
  EXPECT_LT(errors / kLines, 3 * realScatter) << GetParam().what << ": the error is far too wide";
}

INSTANTIATE_TEST_SUITE_P(Noises, NoisyLineTest,
                         ::testing::Values(Noise{"white", 0.0},
                                           // About 100 points, an eightieth of a block.
                                           Noise{"correlated", 0.99}));

// The thread ran for the first part of the wait, was kept off the processor past its end and
// took one more sample then: in groups of four blocks only two hold points, and the fits that
// leave one out would have a single x.
TEST(StreamingLineFit, SamplesAtTheStartAndOneAtTheEndGiveAWideButFiniteError) {
  StreamingLineFit fit(1600);
  for (std::int64_t x = 0; x < 100 * engine::kMinimumFitBlocks; ++x) {
    fit.Add(x, 3 * x + (x % 2));  // a little noise, so that the error is not 0
  }
  fit.Add(1600, 3 * 1600 + 1);
  const FittedLine fitted = fit.Fit();
  EXPECT_EQ(fitted.BlocksUsed, engine::kMinimumFitBlocks + 1);
  EXPECT_LE(std::abs(fitted.Slope - 3), 0.01L);
  EXPECT_GT(fitted.StandardError, 0.0L);
}

TEST(StreamingLineFit, RefusesPointsInTooFewBlocks) {
  StreamingLineFit fit(1600);
  // Blocks of 100 x units; points in the first kMinimumFitBlocks - 1 of them only.
  for (std::int64_t x = 0; x < 100 * (engine::kMinimumFitBlocks - 1); ++x) {
    fit.Add(x, 3 * x);
  }
  try {
    fit.Fit();
    ADD_FAILURE() << "a line fitted to points in too few blocks";
  } catch (const engine::MeasureFailure& failure) {
    EXPECT_EQ(failure.Reason(), tscrate::MeasureError::TooBusy);
  }
}

}  // namespace
