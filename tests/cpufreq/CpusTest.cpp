// The real machine's CPUs: plausibility only.
#include <gtest/gtest.h>
#include <sched.h>

#include <algorithm>
#include <vector>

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
  cpu_set_t before{};
  ASSERT_EQ(sched_getaffinity(0, sizeof before, &before), 0);
  for (const int cpu : cpufreq::AllowedCpus()) {
    cpu_set_t only{};
    CPU_SET(static_cast<std::size_t>(cpu), &only);
    ASSERT_EQ(sched_setaffinity(0, sizeof only, &only), 0) << cpu;
    int read = -1;
    cpufreq::CounterClock::ReadFencedWithCpu(read);
    EXPECT_EQ(read, cpu);
  }
  ASSERT_EQ(sched_setaffinity(0, sizeof before, &before), 0);
}

}  // namespace
