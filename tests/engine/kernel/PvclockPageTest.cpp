#include <gtest/gtest.h>

#include <string>

#include "engine/kernel/PvclockPage.h"

namespace {

TEST(PvclockPageTest, ReadsTheScalingFromARecordInMemory) {
  // The values this machine's hypervisor publishes under kvm-clock.
  engine::PvclockTimeInfo record{};
  record.Version = 12;
  record.TscToSystemMul = 4098225818u;
  record.TscShift = -1;
  record.Flags = 1;
  const auto read = engine::ReadPvclockScaling(record);
  ASSERT_TRUE(read.Value) << read.Reason;
  EXPECT_EQ(read.Value->Mul, 4098225818u);
  EXPECT_EQ(read.Value->Shift, -1);
  EXPECT_EQ(read.Value->Flags, 1);

  record.Version = 13;  // a write in progress that never ends
  EXPECT_NE(engine::ReadPvclockScaling(record).Reason.find("rewritten"), std::string::npos);
  record.Version = 14;
  record.TscToSystemMul = 0;
  EXPECT_NE(engine::ReadPvclockScaling(record).Reason.find("multiplier 0"), std::string::npos);
}

}  // namespace
