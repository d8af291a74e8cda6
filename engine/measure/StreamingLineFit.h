#pragma once
// A least-squares line fitted while the points arrive, in memory that does not grow with their
// number, with a standard error of its slope that holds when neighbouring points' errors are
// correlated.
//
// The points' x range is cut into kFitBlocks equal time blocks, and each block keeps its own
// sums. The slope's standard error comes from the delete-one-group jackknife: the spread of the
// slopes fitted with one group of adjacent blocks left out at a time. Errors that are correlated
// over less than a group's length move the group together, so they show in that spread, where
// the textbook error of a slope (which takes every point's error as independent) misses them.
// Errors that wander more slowly than that are seen only by long groups, which in turn give the
// estimate few degrees of freedom; so the jackknife is taken over 16, 8 and 4 groups, each widened
// by Student's t for its degrees of freedom, and the largest of the three is the error.

#include <cstdint>

namespace engine {

__extension__ typedef __int128 WideInteger;

// Time blocks of the fit.
inline constexpr int kFitBlocks = 16;
// The groupings of adjacent blocks that the jackknife is taken over.
inline constexpr int kJackknifeGroups[] = {kFitBlocks, kFitBlocks / 2, kFitBlocks / 4};
// Blocks that must hold points for the error estimate to mean anything. Fewer than all of them
// hold points when the thread was kept from running for a whole block's time; the error then
// rests on fewer degrees of freedom and is widened for that (see Fit).
inline constexpr int kMinimumFitBlocks = 4;

// The centred sums of a set of points, each in 80-bit extended reals: with the means taken out
// they stay small, so merging sets adds no cancellation.
struct LineMoments {
  long double Count = 0;
  long double MeanX = 0;
  long double MeanY = 0;
  long double SquaresX = 0;    // sum of (x - MeanX)^2
  long double ProductsXY = 0;  // sum of (x - MeanX)(y - MeanY)

  // Adds another set's points to this one's (the parallel-axis rule).
  void Merge(const LineMoments& other);
};

// Exact integer sums of up to kSegmentPoints points, each taken relative to the segment's first
// point. The limits on the count and on each point's distance from the first keep every sum and
// every product of sums below 2^126, so the centred sums come out exact before they are rounded
// once to extended reals:
//   |dx| < 2^36, |dy| < 2^40, n <= 2^24:  sum dx < 2^60, sum dy < 2^64, sum dx^2 < 2^96,
//   sum dx dy < 2^100, and n * sum dx dy, sum dx * sum dy < 2^124.
// A point beyond a limit starts a new segment, so no wait is too long for these sums: a segment
// never holds more than its limits allow, whatever the number of points. Sums from the first
// point of the whole wait could not be kept exact this way: over the longest wait of 1e15 ns, at
// some ten million points a second, the sum of x^2 alone would reach about 1e43, past 2^127.
// Closed segments are merged about their means in extended reals (LineMoments::Merge).
class ExactSegment {
 public:
  static constexpr std::int64_t kSegmentPoints = std::int64_t{1} << 24;
  static constexpr std::int64_t kLimitX = std::int64_t{1} << 36;
  static constexpr std::int64_t kLimitY = std::int64_t{1} << 40;

  // Whether the point fits in this segment (an empty one takes any point).
  bool Accepts(std::int64_t x, WideInteger y) const;
  void Add(std::int64_t x, WideInteger y);
  bool Empty() const { return count_ == 0; }
  LineMoments Moments() const;

 private:
  std::int64_t count_ = 0;
  std::int64_t originX_ = 0;
  WideInteger originY_ = 0;
  WideInteger sumX_ = 0;
  WideInteger sumY_ = 0;
  WideInteger sumXX_ = 0;
  WideInteger sumXY_ = 0;
};

struct FittedLine {
  long double Slope = 0;
  long double StandardError = 0;  // the largest of the jackknife errors over the groupings
  int BlocksUsed = 0;             // blocks that held points
};

class StreamingLineFit {
 public:
  // Points are expected with x from 0 to spanX (above 0); x outside goes to the nearest end block.
  explicit StreamingLineFit(std::int64_t spanX);

  void Add(std::int64_t x, WideInteger y);
  std::int64_t Count() const { return count_; }
  // Blocks that hold at least one point.
  int BlocksHeld() const;

  // The slope of the least-squares line of y on x and its standard error. Throws
  // MeasureFailure: TooBusy when fewer than kMinimumFitBlocks blocks hold points, Failed (an
  // arithmetic fault) when the points have no spread in x.
  FittedLine Fit() const;

 private:
  struct Block {
    LineMoments Closed;
    ExactSegment Open;
  };
  LineMoments BlockMoments(int index) const;

  std::int64_t spanX_;
  std::int64_t count_ = 0;
  Block blocks_[kFitBlocks];
};

}  // namespace engine
