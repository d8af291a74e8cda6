// The real machine's CPUs: plausibility only.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "ThreadCpus.h"
#include "cpufreq/CpuFrequency.h"

namespace {

bool Includes(const std::vector<int>& all, const std::vector<int>& some) {
  return std::includes(all.begin(), all.end(), some.begin(), some.end());
}

TEST(Cpus, TheOnesThisProcessMayUseArePresentAndOnline) {
  const std::vector<int> allowed = cpufreq::AllowedCpus();
  const std::vector<int> present = cpufreq::PresentCpus();
  const std::vector<int> online = cpufreq::OnlineCpus();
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
  for (const int cpu : cpufreq::AllowedCpus()) {
    ASSERT_TRUE(testing_support::HoldThreadOn({cpu})) << cpu;
    int read = -1;
    cpufreq::CounterClock::ReadFencedWithCpu(read);
    EXPECT_EQ(read, cpu);
  }
  ASSERT_TRUE(testing_support::HoldThreadOn(before));
}

}  // namespace
