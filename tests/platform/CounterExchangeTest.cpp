#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/CounterExchange.h"
#include "platform/CpuPlacement.h"

namespace {

// The real exchange between the first two CPUs the process may use: plausibility only, as the
// machine's load decides how fast the trips are.
TEST(CacheLineExchangeOnThisMachine, EveryTripIsOrderedOnTheFirstCounter) {
  platform::SystemCpuPlacement placement;
  const std::vector<int> cpus = placement.AllowedCpus();
  if (cpus.size() < 2) {
    GTEST_SKIP() << "only one CPU may be used here";
  }
  platform::CacheLineExchange exchange;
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

// Either side that cannot be held on its CPU ends the exchange with no trips, and the failure
// names that CPU.
TEST(CacheLineExchangeOnThisMachine, ACpuThatCannotBeUsedIsReported) {
  platform::SystemCpuPlacement placement;
  const int usable = placement.AllowedCpus().at(0);
  constexpr int kMissing = CPU_SETSIZE + 1;
  struct Pair {
    int first;
    int second;
  };
  for (const Pair pair : {Pair{usable, kMissing}, Pair{kMissing, usable}}) {
    platform::CacheLineExchange exchange;
    std::string failure;
    EXPECT_TRUE(exchange.Exchange(pair.first, pair.second, 10, failure).empty()) << pair.first;
    EXPECT_EQ(failure, "the thread could not be held on CPU " + std::to_string(kMissing))
        << pair.first;
  }
}

}  // namespace
