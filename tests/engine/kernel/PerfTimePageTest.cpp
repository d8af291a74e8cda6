#include <gtest/gtest.h>

#include <string>

#include "engine/kernel/PerfTimePage.h"

namespace {

TEST(PerfTimePageTest, ScalingOnlyWhenTheKernelSetsCapUserTime) {
  const auto published = engine::PerfScalingFrom({true, 1000000000u, 31});
  ASSERT_TRUE(published.Value);
  EXPECT_EQ(published.Value->Mult, 1000000000u);
  EXPECT_EQ(published.Value->Shift, 31);
  const auto withheld = engine::PerfScalingFrom({false, 1000000000u, 31});
  EXPECT_FALSE(withheld.Value);
  EXPECT_NE(withheld.Reason.find("cap_user_time is 0"), std::string::npos);
  EXPECT_FALSE(engine::PerfScalingFrom({true, 0, 31}).Value);
}

}  // namespace
