#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/CounterExchange.h"
#include "engine/CpuPlacement.h"

namespace {

// The real exchange between the first two CPUs the process may use: plausibility only, as the
// machine's load decides how fast the trips are.
TEST(CacheLineExchangeOnThisMachine, EveryTripIsOrderedOnTheFirstCounter) {
  engine::SystemCpuPlacement placement;
  const std::vector<int> cpus = placement.AllowedCpus();
  if (cpus.size() < 2) {
    GTEST_SKIP() << "only one CPU may be used here";
  }
  engine::CacheLineExchange exchange;
  std::string failure;
  const auto trips = exchange.Exchange(cpus[0], cpus[1], 200, failure);
  ASSERT_EQ(trips.size(), 200u) << failure;
  for (std::size_t i = 0; i < trips.size(); ++i) {
    EXPECT_LT(trips[i].SentFirst, trips[i].AnsweredFirst) << i;
    if (i > 0) {
      EXPECT_LT(trips[i - 1].AnsweredFirst, trips[i].SentFirst) << i;
    }
  }
}

TEST(CacheLineExchangeOnThisMachine, ACpuThatCannotBeUsedIsReported) {
  engine::CacheLineExchange exchange;
  std::string failure;
  EXPECT_TRUE(exchange.Exchange(0, CPU_SETSIZE + 1, 10, failure).empty());
  EXPECT_NE(failure.find("could not be held on CPU"), std::string::npos) << failure;
}

}  // namespace
