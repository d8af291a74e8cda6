// The fit's standard error and its time blocks, checked against fits done by hand on a few
// fixed points: the delete-one-group jackknife from separate least-squares fits that each leave
// one group out, widened by Student's t for the groups that hold points.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <ostream>
#include <vector>

#include "engine/measure/StreamingLineFit.h"

namespace {

using engine::FittedLine;
using engine::kFitBlocks;
using engine::StreamingLineFit;
using engine::WideInteger;

struct Point {
  std::int64_t x;
  std::int64_t y;
};

// The slope of the least-squares line through the points, with plain sums about the means.
long double LeastSquaresSlope(const std::vector<Point>& points) {
  long double meanX = 0;
  long double meanY = 0;
  for (const Point& p : points) {
    meanX += static_cast<long double>(p.x);
    meanY += static_cast<long double>(p.y);
  }
  meanX /= static_cast<long double>(points.size());
  meanY /= static_cast<long double>(points.size());
  long double squares = 0;
  long double products = 0;
  for (const Point& p : points) {
    const long double dx = static_cast<long double>(p.x) - meanX;
    squares += dx * dx;
    products += dx * (static_cast<long double>(p.y) - meanY);
  }
  return products / squares;
}

// Student's t at 97.5 % for 1 to 15 degrees of freedom, over the normal quantile: what widens a
// jackknife of k groups (k - 1 degrees of freedom) to a 95 % reach of two standard errors.
long double StudentOverNormal(int degreesOfFreedom) {
  static constexpr long double kStudent[] = {12.7062047L, 4.3026527L, 3.1824463L, 2.7764451L,
                                             2.5705818L,  2.4469119L, 2.3646243L, 2.3060041L,
                                             2.2621572L,  2.2281389L, 2.2009852L, 2.1788128L,
                                             2.1603687L,  2.1447867L, 2.1314495L};
  return kStudent[degreesOfFreedom - 1] / 1.959964L;
}

// The jackknife over `groups` groups of adjacent time blocks, done by hand: one separate fit
// for each group that holds points, leaving that group out. 0 when fewer than three hold points.
long double HandJackknife(const std::vector<Point>& points, std::int64_t span, int groups) {
  const auto groupOf = [&](const Point& p) {
    const auto block = static_cast<int>(p.x * kFitBlocks / span);
    return block / (kFitBlocks / groups);
  };
  std::vector<long double> slopes;
  for (int left = 0; left < groups; ++left) {
    std::vector<Point> rest;
    bool holds = false;
    for (const Point& p : points) {
      if (groupOf(p) == left) {
        holds = true;
      } else {
        rest.push_back(p);
      }
    }
    if (holds) {
      slopes.push_back(LeastSquaresSlope(rest));
    }
  }
  const auto k = static_cast<long double>(slopes.size());
  if (slopes.size() < 3) {
    return 0;
  }
  long double mean = 0;
  for (const long double s : slopes) {
    mean += s / k;
  }
  long double squares = 0;
  for (const long double s : slopes) {
    squares += (s - mean) * (s - mean);
  }
  return std::sqrt((k - 1) / k * squares) * StudentOverNormal(static_cast<int>(slopes.size()) - 1);
}

struct PointSet {
  const char* what;
  std::int64_t span;
  std::int64_t count;  // points at x = i * step, i from 0
  std::int64_t step;
  std::function<std::int64_t(std::int64_t)> y;  // of x
  int widest;  // the grouping whose jackknife is the largest, so that its t is the one used
};

// Test names show the case by its name rather than its bytes.
void PrintTo(const PointSet& row, std::ostream* out) {
  *out << row.what;
}

class FitUncertaintyTest : public ::testing::TestWithParam<PointSet> {};

TEST_P(FitUncertaintyTest, IsTheLargestJackknifeOfSeparateFitsWidenedByStudentsT) {
  const PointSet& set = GetParam();
  std::vector<Point> points;
  StreamingLineFit fit(set.span);
  for (std::int64_t i = 0; i < set.count; ++i) {
    const Point p{i * set.step, set.y(i * set.step)};
    points.push_back(p);
    fit.Add(p.x, static_cast<WideInteger>(p.y));
  }
  long double expected = 0;
  int widest = 0;
  for (const int groups : {16, 8, 4}) {
    const long double error = HandJackknife(points, set.span, groups);
    if (error > expected) {
      expected = error;
      widest = groups;
    }
  }
  ASSERT_EQ(widest, set.widest) << set.what << ": the points do not show what the row says";

  const FittedLine fitted = fit.Fit();
  // The program's table of t holds four decimals.
  EXPECT_NEAR(static_cast<double>(fitted.StandardError / expected), 1.0, 1e-4) << set.what;
  EXPECT_NEAR(static_cast<double>(fitted.Slope), static_cast<double>(LeastSquaresSlope(points)),
              1e-12)
      << set.what;
}

// Spans of 1600: blocks of 100, groups of 100, 200 and 400 for 16, 8 and 4 groups.
INSTANTIATE_TEST_SUITE_P(
    PointSets, FitUncertaintyTest,
    ::testing::Values(
        // A slope of 3 with an error that changes sign from block to block: each group of two
        // blocks or more holds as much of it up as down, so the shortest groups see it best.
        PointSet{"fast in every block", 1600, 32, 50,
                 [](std::int64_t x) { return 3 * x + ((x / 100) % 2 == 0 ? 20 : -20) + x % 3; },
                 16},
        // The sign changes every 200 or every 400: only the longer groups see it move.
        PointSet{"slow in every block", 1600, 32, 50,
                 [](std::int64_t x) { return 3 * x + ((x / 400) % 2 == 0 ? 40 : -40) + x % 3; }, 4},
        PointSet{"middle in every block", 1600, 32, 50,
                 [](std::int64_t x) { return 3 * x + ((x / 200) % 2 == 0 ? 30 : -30) + x % 7; }, 8},
        // The thread ran only in the first ten blocks: 10, 5 and 3 groups hold points, and t is
        // that of the groups held.
        PointSet{"first ten blocks, slow", 1600, 20, 50,
                 [](std::int64_t x) { return 3 * x + ((x / 400) % 2 == 0 ? 40 : -40) + x % 3; }, 4},
        PointSet{"first ten blocks, middle", 1600, 20, 50,
                 [](std::int64_t x) { return 3 * x + ((x / 200) % 2 == 0 ? 30 : -30) + x % 7; },
                 8}));

struct BlockCase {
  const char* what;
  std::int64_t span;
  std::vector<std::int64_t> xs;
  int held;
};

// Test names show the case by its name rather than its bytes.
void PrintTo(const BlockCase& row, std::ostream* out) {
  *out << row.what;
}

std::vector<std::int64_t> Range(std::int64_t from, std::int64_t to, std::int64_t step) {
  std::vector<std::int64_t> xs;
  for (std::int64_t x = from; x < to; x += step) {
    xs.push_back(x);
  }
  return xs;
}

class FitBlocksTest : public ::testing::TestWithParam<BlockCase> {};

// A point's block is floor(kFitBlocks * x / span).
TEST_P(FitBlocksTest, APointsBlockIsItsShareOfTheSpan) {
  StreamingLineFit fit(GetParam().span);
  for (const std::int64_t x : GetParam().xs) {
    fit.Add(x, 3 * x);
  }
  EXPECT_EQ(fit.BlocksHeld(), GetParam().held) << GetParam().what;
}

INSTANTIATE_TEST_SUITE_P(
    Spans, FitBlocksTest,
    ::testing::Values(BlockCase{"the first half of the span", 1000, Range(0, 500, 1), 8},
                      BlockCase{"the first point of each block", 1600, Range(0, 1600, 100), 16},
                      BlockCase{"the last point of each block", 1600, Range(99, 1600, 100), 16},
                      BlockCase{"evenly up to just short of the span", 1000, Range(0, 1000, 63),
                                16},
                      BlockCase{"one point at the span's end", 1000, {1000}, 1},
                      BlockCase{"just short of the second block", 1600, {0, 99}, 1}));

}  // namespace
