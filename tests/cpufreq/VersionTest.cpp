#include <gtest/gtest.h>

#include <string>

#include "cpufreq/Version.h"

namespace {

TEST(Version, LibraryRunningIsTheOneCompiledAgainst) {
  const cpufreq::Version version = cpufreq::LibraryVersion();
  EXPECT_EQ(version.Major, CPUFREQ_VERSION_MAJOR);
  EXPECT_EQ(version.Minor, CPUFREQ_VERSION_MINOR);
  EXPECT_EQ(version.Patch, CPUFREQ_VERSION_PATCH);
  EXPECT_EQ(std::string(cpufreq::LibraryVersionText()), std::to_string(version.Major) + "." +
                                                            std::to_string(version.Minor) + "." +
                                                            std::to_string(version.Patch));
}

}  // namespace
