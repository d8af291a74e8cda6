#include <gtest/gtest.h>
#include <sched.h>

#include <string>
#include <vector>

#include "engine/CounterExchange.h"
#include "engine/Host.h"
#include "engine/MeasureFailure.h"

namespace {

// The real exchange between the first two CPUs the process may use: plausibility only, as the
// machine's load decides how fast the trips are.
TEST(CacheLineExchangeOnThisMachine, EveryTripIsOrderedOnTheFirstCounter) {
  engine::SystemHost host;
  const std::vector<int> cpus = host.Affinity();
  if (cpus.size() < 2) {
    GTEST_SKIP() << "only one CPU may be used here";
  }
  const auto trips = host.Exchange(cpus[0], cpus[1], 200);
  ASSERT_EQ(trips.size(), 200u);
  for (std::size_t i = 0; i < trips.size(); ++i) {
    EXPECT_LT(trips[i].SentFirst, trips[i].AnsweredFirst) << i;
    if (i > 0) {
      EXPECT_LT(trips[i - 1].AnsweredFirst, trips[i].SentFirst) << i;
    }
  }
  EXPECT_EQ(host.Affinity(), cpus);
}

TEST(CacheLineExchangeOnThisMachine, ACpuThatCannotBeUsedIsNamedAndTheAffinityComesBack) {
  engine::SystemHost host;
  const std::vector<int> cpus = host.Affinity();
  for (const auto& [first, second, named] : {std::tuple{0, CPU_SETSIZE + 1, CPU_SETSIZE + 1},
                                             std::tuple{CPU_SETSIZE + 1, 0, CPU_SETSIZE + 1}}) {
    try {
      host.Exchange(first, second, 10);
      ADD_FAILURE() << "no failure for CPUs " << first << " and " << second;
    } catch (const engine::MeasureFailure& failure) {
      EXPECT_EQ(failure.Reason(), cpufreq::MeasureError::CannotPin);
      EXPECT_EQ(std::string(failure.what()),
                "the thread could not be held on CPU " + std::to_string(named));
    }
    EXPECT_EQ(host.Affinity(), cpus);
  }
}

}  // namespace
