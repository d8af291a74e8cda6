/*
 * Checks that the library linked at run time reports the version numbers the test was compiled
 * with, and that its version text is those numbers joined by dots, as in 1.2.3.
 */
#include <gtest/gtest.h>

#include <string>

#include "tscrate/Version.h"

namespace {

TEST(Version, LibraryRunningIsTheOneCompiledAgainst) {
  const tscrate::Version version = tscrate::LibraryVersion();
  EXPECT_EQ(version.Major, TSCRATE_VERSION_MAJOR);
  EXPECT_EQ(version.Minor, TSCRATE_VERSION_MINOR);
  EXPECT_EQ(version.Patch, TSCRATE_VERSION_PATCH);
  EXPECT_EQ(std::string(tscrate::LibraryVersionText()), std::to_string(version.Major) + "." +
                                                            std::to_string(version.Minor) + "." +
                                                            std::to_string(version.Patch));
}

}  // namespace
