#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

#include "engine/kernel/ClockFiles.h"

namespace {

using engine::kBaseFrequencyPath;
using engine::kClockSourcePath;
using engine::kCpuinfoPath;
using engine::kMaxFrequencyPath;
using engine::kScalingDriverPath;

const char* const kTwoCpuinfo =
    "processor\t: 0\nmodel name\t: Test CPU\ncpu MHz\t\t: 2599.998\ncache size\t: 1 KB\n\n"
    "processor\t: 1\nmodel name\t: Test CPU\ncpu MHz\t\t: 3100.000\n";

// The kernel's files of one test, by path.
class FixtureFiles : public engine::FileReader {
 public:
  explicit FixtureFiles(std::map<std::string, std::string> files) : files_(std::move(files)) {}
  std::optional<std::string> ReadFile(const std::string& path) override {
    const auto found = files_.find(path);
    return found == files_.end() ? std::nullopt : std::optional<std::string>(found->second);
  }

 private:
  std::map<std::string, std::string> files_;
};

struct Row {
  const char* name;
  std::map<std::string, std::string> files;
  std::string clockSource;
  std::optional<long double> kernelHz;
  std::string sourceMentions;
  bool mayIncludeBoost;
};

TEST(ReadClockContext, ReadsFixtureFilesAndNamesWhereTheFigureCameFrom) {
  const Row rows[] = {
      {"intel_pstate base frequency first",
       {{kClockSourcePath, "tsc\n"},
        {kScalingDriverPath, "intel_pstate\n"},
        {kBaseFrequencyPath, "2100000\n"},
        {kMaxFrequencyPath, "3500000\n"},
        {kCpuinfoPath, kTwoCpuinfo}},
       "tsc",
       2.1e9L,
       "base frequency of cpu0",
       false},
      {"acpi-cpufreq's maximum is its nominal top state",
       {{kClockSourcePath, "hpet\n"},
        {kScalingDriverPath, "acpi-cpufreq\n"},
        {kMaxFrequencyPath, "2601000\n"},
        {kCpuinfoPath, kTwoCpuinfo}},
       "hpet",
       2.601e9L,
       "maximum frequency of cpu0 under acpi-cpufreq (/sys/devices/system/cpu/cpu0/cpufreq/"
       "cpuinfo_max_freq)",
       false},
      {"intel_pstate without HWP has no base frequency; its maximum is the turbo clock",
       {{kClockSourcePath, "tsc\n"},
        {kScalingDriverPath, "intel_pstate\n"},
        {kMaxFrequencyPath, "3900000\n"},
        {kCpuinfoPath, kTwoCpuinfo}},
       "tsc",
       3.9e9L,
       "highest frequency of cpu0 under intel_pstate, may include boost",
       true},
      {"amd-pstate's maximum is the boost clock",
       {{kClockSourcePath, "tsc\n"},
        {kScalingDriverPath, "amd-pstate-epp\n"},
        {kMaxFrequencyPath, "5700000\n"},
        {kCpuinfoPath, kTwoCpuinfo}},
       "tsc",
       5.7e9L,
       "under amd-pstate-epp, may include boost",
       true},
      {"maximum frequency without a readable driver",
       {{kClockSourcePath, "hpet\n"},
        {kMaxFrequencyPath, "3700000\n"},
        {kCpuinfoPath, kTwoCpuinfo}},
       "hpet",
       3.7e9L,
       "under an unknown driver, may include boost",
       true},
      {"cpuinfo of cpu0 on a machine without cpufreq",
       {{kClockSourcePath, "kvm-clock\n"}, {kCpuinfoPath, kTwoCpuinfo}},
       "kvm-clock",
       2599998000.0L,
       "/proc/cpuinfo",
       false},
      {"unreadable base frequency falls through",
       {{kClockSourcePath, "acpi_pm"},
        {kBaseFrequencyPath, "<unsupported>\n"},
        {kCpuinfoPath, kTwoCpuinfo}},
       "acpi_pm",
       2599998000.0L,
       "/proc/cpuinfo",
       false},
      // 1024.038 has no exact binary form; the figure is still a whole number of kilohertz.
      {"cpuinfo's three decimals are whole kilohertz",
       {{kCpuinfoPath, "cpu MHz\t\t: 1024.038\n"}},
       "",
       1024038000.0L,
       "/proc/cpuinfo",
       false},
      {"zero is no figure", {{kBaseFrequencyPath, "0\n"}}, "", std::nullopt, "", false},
      {"nothing readable", {}, "", std::nullopt, "", false},
  };
  for (const Row& row : rows) {
    FixtureFiles files(row.files);
    const tscrate::ClockContext context = engine::ReadClockFiles(files);
    EXPECT_EQ(context.ClockSource, row.clockSource) << row.name;
    EXPECT_EQ(context.KernelFrequencyAvailable, row.kernelHz.has_value()) << row.name;
    EXPECT_EQ(context.KernelFrequencyHz, static_cast<double>(row.kernelHz.value_or(0))) << row.name;
    EXPECT_NE(context.KernelFrequencySource.find(row.sourceMentions), std::string::npos)
        << row.name << ": " << context.KernelFrequencySource;
    EXPECT_EQ(context.KernelFrequencySource.find("may include boost") != std::string::npos,
              row.mayIncludeBoost)
        << row.name << ": " << context.KernelFrequencySource;
  }
}

TEST(ClockSourceFollowsCounter, KnowsTheSourcesBuiltOnTheCounter) {
  for (const char* source : {"tsc", "kvm-clock", "xen", "hyperv_clocksource_tsc_page"}) {
    EXPECT_TRUE(engine::ClockSourceFollowsCounter(source)) << source;
  }
  for (const char* source : {"hpet", "acpi_pm", "jiffies", "arch_sys_counter", "", "TSC"}) {
    EXPECT_FALSE(engine::ClockSourceFollowsCounter(source)) << source;
  }
}

}  // namespace
