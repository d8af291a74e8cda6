#include "engine/measure/StreamingLineFit.h"

#include <algorithm>
#include <string>

#include "engine/base/CheckedMath.h"
#include "engine/base/MeasureFailure.h"

namespace engine {

namespace {

WideInteger Magnitude(WideInteger value) {
  return value < 0 ? -value : value;
}

// The jackknife's variance has one degree of freedom less than the blocks it used, so its
// square root is itself uncertain, and a result lies outside two of it more often than a normal
// 5 %. Scaling it by Student's t over the normal quantile at 97.5 % (t for k - 1 degrees of
// freedom / 1.959964) gives back the 95 % that two standard errors promise.
constexpr long double kStudentOverNormal[kFitBlocks] = {
    0,      6.4829, 2.1953, 1.6237, 1.4166, 1.3116, 1.2484, 1.2065,
    1.1766, 1.1542, 1.1368, 1.1230, 1.1117, 1.1023, 1.0943, 1.0875};

long double Slope(const LineMoments& m) {
  return Divide(m.ProductsXY, m.SquaresX);
}

// The delete-one-group jackknife over `groups` groups of adjacent blocks: variance = (k - 1) / k
// * sum of (slope without group i - their mean)^2 over the k groups that hold points, its square
// root widened by Student's t. 0 when fewer than three groups hold points: with three, every
// fit that leaves one out still has points at two different x.
long double JackknifeError(const LineMoments (&blocks)[kFitBlocks], int groups) {
  const int perGroup = kFitBlocks / groups;
  LineMoments grouped[kFitBlocks];
  for (int i = 0; i < kFitBlocks; ++i) {
    grouped[i / perGroup].Merge(blocks[i]);
  }
  int held = 0;
  for (int i = 0; i < groups; ++i) {
    held += grouped[i].Count > 0 ? 1 : 0;
  }
  if (held < 3) {
    return 0;
  }
  long double leftOut[kFitBlocks];
  int used = 0;
  long double sum = 0;
  for (int i = 0; i < groups; ++i) {
    if (grouped[i].Count == 0) {
      continue;
    }
    LineMoments rest;
    for (int j = 0; j < groups; ++j) {
      if (j != i) {
        rest.Merge(grouped[j]);
      }
    }
    leftOut[used] = Slope(rest);
    sum += leftOut[used];
    ++used;
  }
  const long double k = static_cast<long double>(used);
  const long double mean = sum / k;
  long double squares = 0;
  for (int i = 0; i < used; ++i) {
    const long double d = leftOut[i] - mean;
    squares += d * d;
  }
  return SquareRoot(squares * (k - 1) / k) * kStudentOverNormal[used - 1];
}

}  // namespace

void LineMoments::Merge(const LineMoments& other) {
  if (other.Count == 0) {
    return;
  }
  if (Count == 0) {
    *this = other;
    return;
  }
  const long double total = Count + other.Count;
  const long double dx = other.MeanX - MeanX;
  const long double dy = other.MeanY - MeanY;
  const long double weight = Count * other.Count / total;
  SquaresX += other.SquaresX + dx * dx * weight;
  ProductsXY += other.ProductsXY + dx * dy * weight;
  MeanX += dx * other.Count / total;
  MeanY += dy * other.Count / total;
  Count = total;
}

bool ExactSegment::Accepts(std::int64_t x, WideInteger y) const {
  if (count_ == 0) {
    return true;
  }
  // x - originX_ cannot overflow: both lie within the clock's nanoseconds since the first sample.
  const WideInteger dx = static_cast<WideInteger>(x) - originX_;
  return count_ < kSegmentPoints && Magnitude(dx) < kLimitX && Magnitude(y - originY_) < kLimitY;
}

void ExactSegment::Add(std::int64_t x, WideInteger y) {
  if (count_ == 0) {
    originX_ = x;
    originY_ = y;
  }
  const WideInteger dx = static_cast<WideInteger>(x) - originX_;
  const WideInteger dy = y - originY_;
  ++count_;
  sumX_ += dx;
  sumY_ += dy;
  sumXX_ += dx * dx;
  sumXY_ += dx * dy;
}

LineMoments ExactSegment::Moments() const {
  LineMoments m;
  if (count_ == 0) {
    return m;
  }
  const WideInteger n = count_;
  const long double count = static_cast<long double>(count_);
  m.Count = count;
  m.MeanX = static_cast<long double>(originX_) + static_cast<long double>(sumX_) / count;
  m.MeanY = static_cast<long double>(originY_) + static_cast<long double>(sumY_) / count;
  // n times the centred sums, exact; rounded once here.
  m.SquaresX = static_cast<long double>(n * sumXX_ - sumX_ * sumX_) / count;
  m.ProductsXY = static_cast<long double>(n * sumXY_ - sumX_ * sumY_) / count;
  return m;
}

StreamingLineFit::StreamingLineFit(std::int64_t spanX) : spanX_(std::max<std::int64_t>(spanX, 1)) {}

void StreamingLineFit::Add(std::int64_t x, WideInteger y) {
  // x * kFitBlocks stays far inside 64 bits: x is at most the longest wait in nanoseconds (1e15).
  const WideInteger scaled = static_cast<WideInteger>(x) * kFitBlocks / spanX_;
  const int index = static_cast<int>(std::clamp<WideInteger>(scaled, 0, kFitBlocks - 1));
  Block& block = blocks_[index];
  if (!block.Open.Accepts(x, y)) {
    block.Closed.Merge(block.Open.Moments());
    block.Open = ExactSegment{};
  }
  block.Open.Add(x, y);
  ++count_;
}

int StreamingLineFit::BlocksHeld() const {
  int held = 0;
  for (const Block& block : blocks_) {
    if (!block.Open.Empty() || block.Closed.Count > 0) {
      ++held;
    }
  }
  return held;
}

LineMoments StreamingLineFit::BlockMoments(int index) const {
  LineMoments m = blocks_[index].Closed;
  m.Merge(blocks_[index].Open.Moments());
  return m;
}

FittedLine StreamingLineFit::Fit() const {
  LineMoments blocks[kFitBlocks];
  LineMoments all;
  FittedLine line;
  for (int i = 0; i < kFitBlocks; ++i) {
    blocks[i] = BlockMoments(i);
    all.Merge(blocks[i]);
  }
  line.BlocksUsed = BlocksHeld();
  if (line.BlocksUsed < kMinimumFitBlocks) {
    throw MeasureFailure(tscrate::MeasureError::TooBusy,
                         "Only " + std::to_string(line.BlocksUsed) + " of " +
                             std::to_string(kFitBlocks) +
                             " time blocks of the measurement hold samples, too few to fit a line");
  }
  line.Slope = Slope(all);
  for (const int groups : kJackknifeGroups) {
    line.StandardError = std::max(line.StandardError, JackknifeError(blocks, groups));
  }
  return line;
}

}  // namespace engine
