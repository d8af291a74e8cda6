#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/base/MeasureFailure.h"
#include "engine/machine/CounterOffset.h"
#include "tests/engine/ScriptedHost.h"

namespace {

using testing_support::ScriptedHost;

TEST(CounterOffsetTest, TheTightestBoundsComeFromDifferentTrips) {
  // The second counter is 5000 cycles ahead. A slow way there loosens the upper bound, a slow
  // way back the lower one; the fastest trip in each direction fixes its bound.
  ScriptedHost host;
  host.OffsetCycles[1] = 5000;
  host.Delays = {{900, 300}, {300, 900}, {700, 700}, {2000, 2000}};
  const tscrate::OffsetBounds bounds = engine::MeasureOffsetBetween(host, 0, 1, 4);
  EXPECT_EQ(bounds.LowerCycles, 5000 - 300);  // seen - answered: offset - back
  EXPECT_EQ(bounds.UpperCycles, 5000 + 300);  // seen - sent: offset + there
  EXPECT_EQ(bounds.FastestRoundTripCycles, 1200);
  EXPECT_EQ(bounds.RoundTrips, 4);
}

TEST(CounterOffsetTest, CrossedBoundsAreKeptAndNoTripsAreAFailure) {
  // A second counter that gains on the first during the exchange: the last trip's lower bound
  // lies above the first trip's upper bound.
  engine::OffsetFold fold(0, 1);
  EXPECT_THROW(fold.Bounds(), engine::MeasureFailure);
  for (const engine::RoundTrip& trip :
       {engine::RoundTrip{1000, 1500, 2000}, engine::RoundTrip{3000, 9000, 4000}}) {
    fold.Add(trip);
  }
  const tscrate::OffsetBounds bounds = fold.Bounds();
  EXPECT_EQ(bounds.LowerCycles, 9000 - 4000);
  EXPECT_EQ(bounds.UpperCycles, 1500 - 1000);
  EXPECT_EQ(bounds.RoundTrips, 2);
}

TEST(CounterOffsetTest, EachSideMustStayOnItsCpu) {
  struct Row {
    engine::RoundTrip Trip;
    const char* Detail;  // nullptr: the trip stayed
  };
  const Row rows[] = {
      {{1, 2, 3, 0, 1}, nullptr},
      {{1, 2, 3, -1, -1}, nullptr},  // the system did not say
      {{1, 2, 3, 1, 1}, "the thread held on CPU 0 ran on CPU 1 during the exchange"},
      {{1, 2, 3, 0, 0}, "the thread held on CPU 1 ran on CPU 0 during the exchange"},
  };
  for (const Row& row : rows) {
    engine::OffsetFold fold(0, 1);
    fold.Add({1, 2, 3, 0, 1});
    fold.Add(row.Trip);
    fold.Add({1, 2, 3, 0, 1});  // a later trip back on its CPU does not hide the move
    try {
      fold.Bounds();
      EXPECT_EQ(row.Detail, nullptr);
    } catch (const engine::MeasureFailure& failure) {
      ASSERT_NE(row.Detail, nullptr) << failure.what();
      EXPECT_EQ(failure.Reason(), tscrate::MeasureError::ThreadMoved);
      EXPECT_STREQ(failure.what(), row.Detail);
    }
  }
}

}  // namespace
