#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

#include "engine/kernel/CoreClockFiles.h"

namespace {

TEST(CoreClockFiles, TakesWholeKilohertzOfACoresClockAndQuotesWhatItRefuses) {
  struct Row {
    const char* Text;
    double Hz;            // 0: refused
    const char* Refusal;  // part of the reason
  };
  const Row rows[] = {
      {"3400000\n", 3.4e9, ""},
      {" 800000 \n", 8.0e8, ""},
      {"1000\n", 1.0e6, ""},
      {"20000000\n", 2.0e10, ""},
      {"", 0, "empty"},
      {"\n", 0, "empty"},
      {"<unknown>\n", 0, "\"<unknown>\" is not a whole number"},
      {"3400000.5\n", 0, "\"3400000.5\" is not a whole number"},
      {"-3400000\n", 0, "not a whole number"},
      {"0\n", 0, "\"0\" kHz is no core's clock"},
      {"999\n", 0, "no core's clock"},
      {"20000001\n", 0, "no core's clock"},
      {"99999999999999999999999\n", 0, "not a whole number"},
  };
  for (const Row& row : rows) {
    const engine::Readout<double> figure = engine::ParseKilohertzFigure(row.Text);
    if (row.Hz > 0) {
      ASSERT_TRUE(figure.Value) << row.Text << ": " << figure.Reason;
      EXPECT_EQ(*figure.Value, row.Hz) << row.Text;
    } else {
      EXPECT_FALSE(figure.Value) << row.Text;
      EXPECT_NE(figure.Reason.find(row.Refusal), std::string::npos) << figure.Reason;
    }
  }
}

struct Files : engine::FileReader {
  std::map<std::string, std::string> Text;
  std::optional<std::string> ReadFile(const std::string& path) override {
    const auto found = Text.find(path);
    return found == Text.end() ? std::nullopt : std::optional<std::string>(found->second);
  }
};

TEST(CoreClockFiles, ReadsPerfsMsrEventsAsTheKernelDescribesThem) {
  Files files;
  const std::string pmu = engine::kMsrPmuPath;
  files.Text[pmu + "/type"] = "9\n";
  files.Text[pmu + "/events/tsc"] = "event=0x00\n";
  files.Text[pmu + "/events/aperf"] = "event=0x01\n";
  files.Text[pmu + "/events/mperf"] = "event=0x02\n";
  files.Text[pmu + "/events/smi"] = "event=0x04,umask=0x01\n";
  files.Text[pmu + "/events/odd"] = "event=0x\n";
  ASSERT_TRUE(engine::ReadPmuType(files, pmu).Value);
  EXPECT_EQ(*engine::ReadPmuType(files, pmu).Value, 9U);
  EXPECT_EQ(engine::ReadPmuEvent(files, pmu, "tsc").Value, 0U);
  EXPECT_EQ(engine::ReadPmuEvent(files, pmu, "aperf").Value, 1U);
  EXPECT_EQ(engine::ReadPmuEvent(files, pmu, "mperf").Value, 2U);
  EXPECT_NE(engine::ReadPmuEvent(files, pmu, "smi").Reason.find("not an event this program reads"),
            std::string::npos);
  EXPECT_FALSE(engine::ReadPmuEvent(files, pmu, "odd").Value);
  EXPECT_EQ(engine::ReadPmuEvent(files, pmu, "pperf").Reason,
            "the kernel lists no " + pmu + "/events/pperf");
  files.Text[pmu + "/type"] = "msr\n";
  EXPECT_NE(engine::ReadPmuType(files, pmu).Reason.find("not a PMU's type"), std::string::npos);
  files.Text.erase(pmu + "/type");
  EXPECT_EQ(engine::ReadPmuType(files, pmu).Reason, "the kernel has no " + pmu);
}

}  // namespace
