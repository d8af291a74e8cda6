#include "engine/kernel/ProcessorGroups.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {

using engine::GroupProcessor;
using engine::ProcessorGroup;

// Two groups of a machine with 72 processors, 64 and 8, whose first group has processor 3 out.
const std::vector<ProcessorGroup> kTwoGroups = {
    {64, ~std::uint64_t{0} & ~(std::uint64_t{1} << 3)},
    {8, 0xff},
};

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

TEST(ProcessorGroups, NumberAndGroupAreEachOthersInverse) {
  struct Case {
    GroupProcessor Processor;
    int Cpu;
  };
  for (const Case& c : {Case{{0, 0}, 0}, Case{{0, 63}, 63}, Case{{1, 0}, 64}, Case{{1, 7}, 71}}) {
    EXPECT_EQ(engine::CpuNumber(kTwoGroups, c.Processor), c.Cpu);
    const std::optional<GroupProcessor> back = engine::GroupOf(kTwoGroups, c.Cpu);
    ASSERT_TRUE(back) << c.Cpu;
    EXPECT_EQ(back->Group, c.Processor.Group);
    EXPECT_EQ(back->Number, c.Processor.Number);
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
}

}  // namespace
