#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tscrate/Platform.h"
#include "engine/base/MeasureFailure.h"
#include "engine/machine/CounterExchange.h"
#include "engine/machine/RealMachine.h"

namespace {

// A CPU number no machine of either system has.
constexpr int kNoSuchCpu = 100000;

// Two readings of the counter, the second taken after the first: the time-stamp counter ticks
// many times during a trip between two CPUs and must have moved on; a slower counter (aarch64's
// generic timer runs at 1 MHz to 1 GHz, tens of MHz in practice) may not have, but never goes back.
::testing::AssertionResult InOrder(std::uint64_t earlier, std::uint64_t later) {
#if TSCRATE_X86_64
  const bool inOrder = earlier < later;
#else
  const bool inOrder = earlier <= later;
#endif
  if (inOrder) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << earlier << " then " << later;
}

// The real exchange between the first two CPUs the process may use: plausibility only, as the
// machine's load decides how fast the trips are.
TEST(CacheLineExchangeOnThisMachine, EveryTripIsOrderedOnTheFirstCounter) {
  engine::RealMachine host;
  const std::vector<int> cpus = host.Affinity();
  if (cpus.size() < 2) {
    GTEST_SKIP() << "only one CPU may be used here";
  }
  std::vector<engine::RoundTrip> trips;
  host.Exchange(cpus[0], cpus[1], 200,
                [&trips](const engine::RoundTrip& trip) { trips.push_back(trip); });
  ASSERT_EQ(trips.size(), 200u);
  for (std::size_t i = 0; i < trips.size(); ++i) {
    EXPECT_TRUE(InOrder(trips[i].SentFirst, trips[i].AnsweredFirst)) << i;
    if (i > 0) {
      EXPECT_TRUE(InOrder(trips[i - 1].AnsweredFirst, trips[i].SentFirst)) << i;
    }
  }
  EXPECT_EQ(host.Affinity(), cpus);
}

// A receiver that gives up ends the exchange: both sides stop, and what it threw comes out with
// the affinity given back.
TEST(CacheLineExchangeOnThisMachine, AReceiverThatThrowsStopsTheExchange) {
  engine::RealMachine host;
  const std::vector<int> cpus = host.Affinity();
  if (cpus.size() < 2) {
    GTEST_SKIP() << "only one CPU may be used here";
  }
  int told = 0;
  try {
    host.Exchange(cpus[0], cpus[1], 200, [&told](const engine::RoundTrip&) {
      if (++told == 3) {
        throw engine::MeasureFailure(tscrate::MeasureError::ThreadMoved, "stop");
      }
    });
    ADD_FAILURE() << "the receiver's failure did not come out";
  } catch (const engine::MeasureFailure& failure) {
    EXPECT_STREQ(failure.what(), "stop");
  }
  EXPECT_EQ(told, 3);
  EXPECT_EQ(host.Affinity(), cpus);
}

TEST(CacheLineExchangeOnThisMachine, ACpuThatCannotBeUsedIsNamedAndTheAffinityComesBack) {
  engine::RealMachine host;
  const std::vector<int> cpus = host.Affinity();
  for (const auto& [first, second, named] :
       {std::tuple{0, kNoSuchCpu, kNoSuchCpu}, std::tuple{kNoSuchCpu, 0, kNoSuchCpu}}) {
    try {
      host.Exchange(first, second, 10, [](const engine::RoundTrip&) {});
      ADD_FAILURE() << "no failure for CPUs " << first << " and " << second;
    } catch (const engine::MeasureFailure& failure) {
      EXPECT_EQ(failure.Reason(), tscrate::MeasureError::CannotPin);
      EXPECT_EQ(std::string(failure.what()),
                "the thread could not be held on CPU " + std::to_string(named));
    }
    EXPECT_EQ(host.Affinity(), cpus);
  }
}

}  // namespace
