#include "engine/machine/windows/ProcessorGroups.h"

#include <gtest/gtest.h>

#include <numeric>
#include <optional>
#include <vector>

namespace {

using engine::GroupProcessor;
using engine::ProcessorGroup;

constexpr std::uint64_t kWholeGroup = ~std::uint64_t{0};

// Two groups of a machine with 72 processors, 64 and 8, whose first group has processor 3 out.
const std::vector<ProcessorGroup> kTwoGroups = {
    {64, kWholeGroup & ~(std::uint64_t{1} << 3)},
    {8, 0xff},
};

// A machine of 512 processors, all active, in the 8 groups of 64 Windows forms on it.
const std::vector<ProcessorGroup> kEightGroups(8, ProcessorGroup{64, kWholeGroup});

TEST(ProcessorGroups, CpusAreNumberedAcrossGroupsWithTheirGaps) {
  const std::vector<int> cpus = engine::ActiveCpus(kTwoGroups);
  ASSERT_EQ(cpus.size(), 71u);
  EXPECT_EQ(cpus[2], 2);
  EXPECT_EQ(cpus[3], 4);
  EXPECT_EQ(cpus[62], 63);
  EXPECT_EQ(cpus[63], 64);
  EXPECT_EQ(cpus.back(), 71);
  // A group may hold more than are active now: those after it keep their numbers.
  EXPECT_EQ(engine::ActiveCpus({{4, 0b0011}, {2, 0b01}}), (std::vector<int>{0, 1, 4}));
  EXPECT_TRUE(engine::ActiveCpus({}).empty());
}

TEST(ProcessorGroups, EightFullGroupsListEveryCpuOnceInOrder) {
  std::vector<int> all(512);
  std::iota(all.begin(), all.end(), 0);
  EXPECT_EQ(engine::ActiveCpus(kEightGroups), all);

  // One processor out in each group, a different one each time: the list spans every group, and
  // each group's CPUs stay at 64 times its number plus theirs.
  std::vector<ProcessorGroup> gaps = kEightGroups;
  std::vector<int> expected;
  for (int g = 0; g < 8; ++g) {
    const int out = 9 * g;  // 0 in the first group, 63 in the last
    gaps[static_cast<std::size_t>(g)].ActiveMask &= ~(std::uint64_t{1} << out);
    for (int number = 0; number < 64; ++number) {
      if (number != out) {
        expected.push_back(64 * g + number);
      }
    }
  }
  EXPECT_EQ(engine::ActiveCpus(gaps), expected);
}

TEST(ProcessorGroups, NumberAndGroupAreEachOthersInverse) {
  struct Case {
    const char* Machine;
    const std::vector<ProcessorGroup>& Groups;
    GroupProcessor Processor;
    int Cpu;
  };
  const Case cases[] = {
      {"two groups", kTwoGroups, {0, 0}, 0},
      {"two groups", kTwoGroups, {0, 63}, 63},
      {"two groups", kTwoGroups, {1, 0}, 64},
      {"two groups", kTwoGroups, {1, 7}, 71},
      // The first and the last CPU of each of the eight groups.
      {"eight groups", kEightGroups, {0, 0}, 0},
      {"eight groups", kEightGroups, {0, 63}, 63},
      {"eight groups", kEightGroups, {1, 0}, 64},
      {"eight groups", kEightGroups, {1, 63}, 127},
      {"eight groups", kEightGroups, {2, 0}, 128},
      {"eight groups", kEightGroups, {2, 63}, 191},
      {"eight groups", kEightGroups, {3, 0}, 192},
      {"eight groups", kEightGroups, {3, 63}, 255},
      {"eight groups", kEightGroups, {4, 0}, 256},
      {"eight groups", kEightGroups, {4, 63}, 319},
      {"eight groups", kEightGroups, {5, 0}, 320},
      {"eight groups", kEightGroups, {5, 63}, 383},
      {"eight groups", kEightGroups, {6, 0}, 384},
      {"eight groups", kEightGroups, {6, 63}, 447},
      {"eight groups", kEightGroups, {7, 0}, 448},
      {"eight groups", kEightGroups, {7, 63}, 511},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(engine::CpuNumber(c.Groups, c.Processor), c.Cpu) << c.Machine;
    const std::optional<GroupProcessor> back = engine::GroupOf(c.Groups, c.Cpu);
    ASSERT_TRUE(back) << c.Machine << ": " << c.Cpu;
    EXPECT_EQ(back->Group, c.Processor.Group) << c.Machine << ": " << c.Cpu;
    EXPECT_EQ(back->Number, c.Processor.Number) << c.Machine << ": " << c.Cpu;
  }
}

TEST(ProcessorGroups, WhatNoGroupHoldsHasNoNumber) {
  for (const GroupProcessor p : {GroupProcessor{2, 0}, GroupProcessor{1, 8}, GroupProcessor{-1, 0},
                                 GroupProcessor{0, -1}, GroupProcessor{0, 64}}) {
    EXPECT_EQ(engine::CpuNumber(kTwoGroups, p), -1) << p.Group << " " << p.Number;
  }
  for (const int cpu : {-1, 72, 100000}) {
    EXPECT_FALSE(engine::GroupOf(kTwoGroups, cpu)) << cpu;
  }
  EXPECT_EQ(engine::CpuNumber(kEightGroups, GroupProcessor{8, 0}), -1);
  EXPECT_EQ(engine::CpuNumber(kEightGroups, GroupProcessor{7, 64}), -1);
  EXPECT_FALSE(engine::GroupOf(kEightGroups, 512));
}

TEST(ProcessorGroups, ReadsTheProcessorOfAPerformanceCountersInstance) {
  struct Row {
    const char* Instance;
    std::optional<GroupProcessor> Processor;
  };
  const Row rows[] = {
      {"0,5", GroupProcessor{0, 5}},
      {"1,63", GroupProcessor{1, 63}},
      {"_Total", std::nullopt},
      {"0,_Total", std::nullopt},
      {"0,", std::nullopt},
      {",3", std::nullopt},
      {"0,-1", std::nullopt},
      {"0,3,1", std::nullopt},
      {"", std::nullopt},
  };
  for (const Row& row : rows) {
    const std::optional<GroupProcessor> processor = engine::ParseProcessorInstance(row.Instance);
    ASSERT_EQ(processor.has_value(), row.Processor.has_value()) << row.Instance;
    if (processor) {
      EXPECT_EQ(processor->Group, row.Processor->Group) << row.Instance;
      EXPECT_EQ(processor->Number, row.Processor->Number) << row.Instance;
    }
  }
}

}  // namespace
