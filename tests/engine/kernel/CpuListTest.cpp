#include <gtest/gtest.h>

#include <vector>

#include "engine/kernel/CpuList.h"

namespace {

TEST(CpuList, ReadsTheKernelsListsAndNamesCpus) {
  struct Row {
    const char* Text;
    std::vector<int> Cpus;
  };
  const Row rows[] = {
      {"0-3,5\n", {0, 1, 2, 3, 5}},
      {"0\n", {0}},
      {"7,2-3", {2, 3, 7}},
      {"1,1-2", {1, 2}},
      {"", {}},  // no CPUs, or nothing read
      {"3-1", {}},
      {"0-", {}},
      {"0,", {}},
      {"a", {}},
      {"-1", {}},
      {"0 1", {}},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(engine::ParseCpuList(row.Text), row.Cpus) << row.Text;
  }
  EXPECT_EQ(engine::NameCpus({4}), "CPU 4");
  EXPECT_EQ(engine::NameCpus({0, 1}), "CPUs 0 and 1");
  EXPECT_EQ(engine::NameCpus({0, 1, 3}), "CPUs 0, 1 and 3");
  EXPECT_EQ(engine::NameCpuRanges({4}), "CPU 4");
  EXPECT_EQ(engine::NameCpuRanges({0, 1}), "CPUs 0 and 1");
  EXPECT_EQ(engine::NameCpuRanges({0, 1, 2, 3}), "CPUs 0 to 3");
  EXPECT_EQ(engine::NameCpuRanges({0, 1, 4, 5, 6, 7, 9}), "CPUs 0, 1, 4 to 7 and 9");
  EXPECT_EQ(engine::NameCpuRanges({0, 1, 2, 8, 9, 10, 11}), "CPUs 0 to 2 and 8 to 11");
}

}  // namespace
