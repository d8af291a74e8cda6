// The real machine's CPUs: plausibility only.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <thread>
#include <vector>

#include "ThreadCpus.h"
#include "tscrate/tscrate.h"
#include "tscrate/Platform.h"

namespace {

bool Includes(const std::vector<int>& all, const std::vector<int>& some) {
  return std::includes(all.begin(), all.end(), some.begin(), some.end());
}

TEST(Cpus, TheOnesThisProcessMayUseArePresentAndOnline) {
  const std::vector<int> allowed = tscrate::AllowedCpus();
  const std::vector<int> present = tscrate::PresentCpus();
  const std::vector<int> online = tscrate::OnlineCpus();
  ASSERT_FALSE(allowed.empty());
  if (present.empty() || online.empty()) {
    GTEST_SKIP() << "the kernel's CPU lists cannot be read here";
  }
  EXPECT_TRUE(std::is_sorted(present.begin(), present.end()));
  EXPECT_TRUE(Includes(present, online));
  EXPECT_TRUE(Includes(online, allowed));
}

TEST(Cpus, TheFencedReadNamesTheCpuTheThreadIsHeldOn) {
  const std::vector<int> before = testing_support::ThreadCpus();
  ASSERT_FALSE(before.empty());
  for (const int cpu : tscrate::AllowedCpus()) {
    ASSERT_TRUE(testing_support::HoldThreadOn({cpu})) << cpu;
    int read = -1;
    tscrate::CounterClock::ReadFencedWithCpu(read);
    EXPECT_EQ(read, cpu);
  }
  ASSERT_TRUE(testing_support::HoldThreadOn(before));
}

// What --all-cpus does: a thread on each CPU measuring that CPU's rate, all at once, then disjoint
// pairs of CPUs exchanging messages at once. Plausibility only; under the race detector it shows
// the calls safe to make from many threads together.
TEST(Cpus, EveryCpuMeasuredAtOnceFromAThreadEach) {
  const std::vector<int> before = testing_support::ThreadCpus();
  const std::vector<int> cpus = tscrate::AllowedCpus();
  ASSERT_FALSE(cpus.empty());
  std::vector<tscrate::RateResult> rates(cpus.size());
  {
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < cpus.size(); ++i) {
      threads.emplace_back(
          [&, i] { rates[i] = tscrate::MeasureRateOn(cpus[i], std::chrono::milliseconds(20)); });
    }
    for (std::thread& thread : threads) {
      thread.join();
    }
  }
  const auto measured =
      std::find_if(rates.begin(), rates.end(), [](const tscrate::RateResult& r) { return r.Ok(); });
  ASSERT_NE(measured, rates.end()) << rates.front().Detail;
  for (std::size_t i = 0; i < cpus.size(); ++i) {
    // A busy machine may leave a CPU too disturbed to measure; no other failure is right.
    if (!rates[i]) {
      EXPECT_EQ(rates[i].Error, tscrate::MeasureError::TooBusy) << rates[i].Detail;
      continue;
    }
    EXPECT_EQ(rates[i].Value.Cpu, cpus[i]);
    EXPECT_NEAR(rates[i].Value.Hz, measured->Value.Hz, measured->Value.Hz * 1e-3) << cpus[i];
  }

  std::vector<tscrate::OffsetResult> offsets(cpus.size() / 2);
  {
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < offsets.size(); ++i) {
      threads.emplace_back(
          [&, i] { offsets[i] = tscrate::MeasureOffset(cpus[2 * i], cpus[2 * i + 1], 2000); });
    }
    for (std::thread& thread : threads) {
      thread.join();
    }
  }
  for (const tscrate::OffsetResult& offset : offsets) {
    ASSERT_TRUE(offset) << offset.Detail;
    EXPECT_EQ(offset.Value.RoundTrips, 2000);
    // The time-stamp counter ticks many times during a trip; aarch64's slower timer may not.
#if TSCRATE_X86_64
    EXPECT_GT(offset.Value.FastestRoundTripCycles, 0);
#else
    EXPECT_GE(offset.Value.FastestRoundTripCycles, 0);
#endif
  }
  EXPECT_EQ(testing_support::ThreadCpus(), before);
}

}  // namespace
