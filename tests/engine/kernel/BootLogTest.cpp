#include <gtest/gtest.h>

#include <string>

#include "engine/kernel/BootLog.h"

namespace {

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

}  // namespace
