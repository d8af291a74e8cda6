#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "engine/kernel/BootLog.h"
#include "engine/kernel/PerfTimePage.h"
#include "engine/kernel/PvclockPage.h"
#include "engine/kernel/TimeAdjustment.h"
#include "engine/base/VersionedRead.h"

namespace {

TEST(VersionedReadTest, KeepsTheFirstCopyTakenBetweenTwoEqualEvenVersions) {
  // The writer is mid-write (odd), then moves on between the field read and the second version
  // read, then leaves the record alone: only the third copy is consistent.
  const std::vector<std::uint32_t> versions = {3, 4, 6, 6, 6};
  std::size_t versionReads = 0;
  int copies = 0;
  const auto copy = engine::ReadUnderVersion(
      [&] { return versions.at(std::min(versionReads++, versions.size() - 1)); },
      [&] { return ++copies; }, true);
  ASSERT_TRUE(copy);
  EXPECT_EQ(*copy, 2);  // the first copy (between 4 and 6) was thrown away
}

TEST(VersionedReadTest, PerfStyleCounterNeedsOnlyToStayUnchanged) {
  const std::vector<std::uint32_t> versions = {7, 7};
  std::size_t at = 0;
  const auto copy =
      engine::ReadUnderVersion([&] { return versions.at(at++); }, [] { return 42; }, false);
  ASSERT_TRUE(copy);
  EXPECT_EQ(*copy, 42);
}

TEST(VersionedReadTest, GivesUpOnAWriterThatNeverFinishes) {
  int copies = 0;
  const auto copy = engine::ReadUnderVersion([] { return 1u; }, [&] { return ++copies; }, true);
  EXPECT_FALSE(copy);
  EXPECT_EQ(copies, 0);  // an odd version never lets the fields be taken
}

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

struct LogCase {
  const char* Name;
  const char* Log;
  long double Megahertz;  // 0: no calibration
  const char* Unstable;   // "": none
};

TEST(BootLogTest, FindsTheCalibrationAndTheUnstableMark) {
  const LogCase cases[] = {
      {"detected only", "<6>[    0.000329] tsc: Detected 2096.013 MHz processor\n", 2096.013L, ""},
      {"refined wins over detected, whatever the order",
       "[    0.000000] tsc: Detected 2600.000 MHz processor\n"
       "[    1.104000] tsc: Refined TSC clocksource calibration: 2599.998 MHz\n"
       "[    1.200000] tsc: Detected 2601.000 MHz processor\n",
       2599.998L, ""},
      {"without time stamps", "tsc: Refined TSC clocksource calibration: 3000.123 MHz\n", 3000.123L,
       ""},
      {"unstable",
       "[    0.000329] tsc: Detected 2096.013 MHz processor\n"
       "[    0.079139] tsc: Marking TSC unstable due to boot parameter\n",
       2096.013L, "tsc: Marking TSC unstable due to boot parameter"},
      {"no figure in the line", "tsc: Detected unknown MHz processor\n", 0, ""},
      {"another unit", "tsc: Detected 2096.013 GHz processor\n", 0, ""},
      {"empty", "", 0, ""},
  };
  for (const LogCase& c : cases) {
    const auto calibration = engine::CalibrationIn(c.Log);
    if (c.Megahertz == 0) {
      EXPECT_FALSE(calibration) << c.Name;
    } else {
      ASSERT_TRUE(calibration) << c.Name;
      EXPECT_EQ(calibration->Megahertz, c.Megahertz) << c.Name;
      EXPECT_EQ(calibration->Line.rfind("tsc: ", 0), 0u) << c.Name;
    }
    EXPECT_EQ(engine::UnstableMarkIn(c.Log).value_or(""), c.Unstable) << c.Name;
  }
}

// The real machine: each source either reads or says why not, and a figure read is plausible.
TEST(KernelPagesOnThisMachine, EachSourceReadsOrSaysWhy) {
  const auto pvclock = engine::ReadVdsoPvclockScaling();
  EXPECT_TRUE(pvclock.Value || !pvclock.Reason.empty());
  std::ifstream sourceFile("/sys/devices/system/clocksource/clocksource0/current_clocksource");
  std::string clockSource;
  sourceFile >> clockSource;
  if (clockSource == "kvm-clock") {
    EXPECT_TRUE(pvclock.Value) << pvclock.Reason;
  }
  const auto perf = engine::ReadPerfTimeScaling();
  EXPECT_TRUE(perf.Value || !perf.Reason.empty());
  const auto log = engine::ReadKernelLog();
  EXPECT_TRUE(log.Value || !log.Reason.empty());
  const auto adjustment = engine::ReadKernelTimeAdjustment();
  ASSERT_TRUE(adjustment.Value) << adjustment.Reason;
  EXPECT_GT(adjustment.Value->NominalTickMicroseconds, 0);
}

}  // namespace
