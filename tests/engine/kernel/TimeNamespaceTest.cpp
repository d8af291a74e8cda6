// The time namespace's offset of CLOCK_MONOTONIC, from /proc/self/timens_offsets as the kernel
// prints it, through the machine's files.

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "engine/kernel/TimeNamespace.h"

namespace {

struct OffsetCase {
  const char* Name;
  std::optional<std::string> File;  // empty: there is none
  std::optional<std::int64_t> Offset;
};

class Files : public engine::FileReader {
 public:
  explicit Files(std::optional<std::string> offsets) : offsets_(std::move(offsets)) {}
  std::optional<std::string> ReadFile(const std::string& path) override {
    return path == engine::kTimeNamespaceOffsetsPath ? offsets_ : std::nullopt;
  }

 private:
  std::optional<std::string> offsets_;
};

class MonotonicOffset : public ::testing::TestWithParam<OffsetCase> {};

TEST_P(MonotonicOffset, IsReadAsTheKernelPrintsIt) {
  const OffsetCase& row = GetParam();
  Files files(row.File);
  const engine::Readout<std::int64_t> offset = engine::ReadMonotonicOffset(files);
  EXPECT_EQ(offset.Value, row.Offset);
  if (!row.Offset) {
    EXPECT_FALSE(offset.Reason.empty());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Files, MonotonicOffset,
    ::testing::Values(
        OffsetCase{"NoFileNoNamespace", std::nullopt, 0},
        OffsetCase{"TheHostsNamespace",
                   "monotonic           0         0\nboottime            0         0\n", 0},
        OffsetCase{"ADayAhead",
                   "monotonic       86400         0\nboottime        86400         0\n",
                   86400LL * 1000000000},
        OffsetCase{"BoottimeFirst", "boottime 5 0\nmonotonic 2 500000000\n", 2500000000LL},
        OffsetCase{"Behind", "monotonic  -3600  250\n", -3600LL * 1000000000 + 250},
        OffsetCase{"ByNumber", "1 7 0\n7 9 0\n", 7000000000LL},
        OffsetCase{"NoMonotonicLine", "boottime 5 0\n", std::nullopt},
        OffsetCase{"Empty", "", std::nullopt},
        OffsetCase{"NanosecondsOverASecond", "monotonic 1 1000000000\n", std::nullopt},
        OffsetCase{"NotANumber", "monotonic 1x 0\n", std::nullopt},
        OffsetCase{"AFieldMissing", "monotonic 1\n", std::nullopt},
        OffsetCase{"AFieldTooMany", "monotonic 1 0 0\n", std::nullopt},
        OffsetCase{"BeyondTheRange", "monotonic 9223372036 0\n", std::nullopt}),
    [](const ::testing::TestParamInfo<OffsetCase>& row) { return row.param.Name; });

}  // namespace
