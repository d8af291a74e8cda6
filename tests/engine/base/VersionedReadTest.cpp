#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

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

}  // namespace
