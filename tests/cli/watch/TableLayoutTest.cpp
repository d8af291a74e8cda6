#include "cli/watch/TableLayout.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "WatchFixture.h"

namespace {

using namespace watchtest;

// The watch's interval of these readings, kept in statistics as the watch would.
struct Shown {
  cli::WatchPlan Plan;
  cli::WatchInterval Interval;
  cli::WatchStatistics Statistics;

  Shown(cli::WatchPlan plan, const std::vector<std::vector<CoreClockReading>>& intervals)
      : Plan(std::move(plan)), Statistics(Plan) {
    for (const std::vector<CoreClockReading>& readings : intervals) {
      Interval.Cpus.clear();
      for (std::size_t slot = 0; slot < readings.size(); ++slot) {
        Interval.Cpus.push_back(cli::FiguresOf(readings[slot], std::nullopt));
        Interval.Cpus.back().Group = Plan.GroupOfCpu[slot];
      }
      Statistics.Add(Interval);
      ++Interval.Index;
    }
  }

  std::vector<std::string> Lines(int width, int height, bool utf8 = true) const {
    return cli::TableLines(Plan, Interval, Statistics, {width, height, utf8});
  }
};

bool HasLineWith(const std::vector<std::string>& lines, const std::string& text) {
  return std::any_of(lines.begin(), lines.end(),
                     [&](const std::string& line) { return line.find(text) != std::string::npos; });
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) {
    text += line + "\n";
  }
  return text;
}

// 8 performance and 16 efficiency cores, each at its own clock.
Shown Hybrid() {
  std::vector<int> cpus(24);
  std::vector<CoreClockReading> readings;
  for (int cpu = 0; cpu < 24; ++cpu) {
    cpus[static_cast<std::size_t>(cpu)] = cpu;
    const double hz = cpu < 8 ? 4.0e9 + cpu * 1.0e7 : 2.0e9 + cpu * 1.0e7;
    readings.push_back(Counted(cpu, hz, hz, 1));
  }
  std::vector<int> performance(cpus.begin(), cpus.begin() + 8);
  std::vector<int> efficiency(cpus.begin() + 8, cpus.end());
  return Shown(PlanOf(cpus, {{"performance", "performance cores", performance},
                             {"efficiency", "efficiency cores", efficiency}}),
               {readings});
}

TEST(TableLines, ARowPerCpuUnderItsGroupsSummaryWhereTheyFit) {
  const Shown shown = Hybrid();
  const std::vector<std::string> lines = shown.Lines(160, 50);
  const std::string text = Joined(lines);
  const auto where = [&](const std::string& part) { return text.find(part); };
  ASSERT_NE(where("performance cores, 8 CPUs:  now min 4000.0  mean 4035.0  max 4070.0 MHz"),
            std::string::npos)
      << text;
  ASSERT_NE(where("efficiency cores, 16 CPUs:  now min 2080.0"), std::string::npos) << text;
  EXPECT_LT(where("performance cores"), where("CPU 7 "));
  EXPECT_LT(where("CPU 7 "), where("efficiency cores"));
  EXPECT_LT(where("efficiency cores"), where("CPU 23 "));
  EXPECT_TRUE(HasLineWith(lines, "CPU 23        2230.0 MHz  busy 2230.0 MHz    100%  msr_pmu"))
      << text;
}

// Every size of screen, from a wide terminal to one too small for anything: no line wider, no
// more lines than it has.
TEST(TableLines, NeverWiderOrTallerThanTheScreen) {
  const Shown shown = Hybrid();
  const std::pair<int, int> screens[] = {{160, 50}, {80, 24}, {40, 10}, {20, 3}, {1, 1}, {0, 0}};
  for (const auto& [width, height] : screens) {
    for (const bool utf8 : {true, false}) {
      const std::vector<std::string> lines = shown.Lines(width, height, utf8);
      EXPECT_LE(lines.size(), static_cast<std::size_t>(std::max(height, 1)))
          << width << "x" << height;
      for (const std::string& line : lines) {
        EXPECT_LE(cli::ScreenWidth(line), static_cast<std::size_t>(width)) << line;
      }
    }
  }
}

// 64 CPUs at two clocks on 12 lines: the CPUs of one clock share a row.
TEST(TableLines, FoldsCpusWithTheSameFiguresWhereTheyDoNotFit) {
  std::vector<int> cpus;
  std::vector<CoreClockReading> readings;
  for (int cpu = 0; cpu < 64; ++cpu) {
    cpus.push_back(cpu);
    readings.push_back(Counted(cpu, cpu % 2 == 0 ? 3.0e9 : 1.2e9 + cpu * 1.0e5, 3.0e9, 0.5));
  }
  const Shown shown(PlanOf(cpus), {readings});
  const std::vector<std::string> lines = shown.Lines(160, 12);
  const std::string text = Joined(lines);
  // The odd CPUs' clocks differ by 0.1 MHz to 6.3 MHz: the same at the 10 MHz step.
  EXPECT_TRUE(HasLineWith(lines, "CPUs 0,2,4,6,8,")) << text;
  EXPECT_TRUE(HasLineWith(lines, "CPUs 1,3,5,7,9,")) << text;
  EXPECT_FALSE(HasLineWith(lines, "CPU 5 ")) << text;
}

// 64 CPUs each at its own clock on 8 lines: each group's summary, its slowest and its fastest.
TEST(TableLines, ShowsTheSlowestAndFastestWhereNothingElseFits) {
  std::vector<int> cpus;
  std::vector<CoreClockReading> readings;
  for (int cpu = 0; cpu < 64; ++cpu) {
    cpus.push_back(cpu);
    readings.push_back(Counted(cpu, 1.0e9 + ((cpu * 37) % 64) * 3.0e8, 3.0e9, 0.5));
  }
  const Shown shown(PlanOf(cpus), {readings});
  const std::vector<std::string> lines = shown.Lines(160, 8);
  const std::string text = Joined(lines);
  const int slowest = 0;  // (cpu * 37) % 64 is 0 there alone
  int fastest = 0;
  for (int cpu = 0; cpu < 64; ++cpu) {
    fastest = (cpu * 37) % 64 > (fastest * 37) % 64 ? cpu : fastest;
  }
  EXPECT_TRUE(HasLineWith(lines, "CPU " + std::to_string(slowest) + " ")) << text;
  EXPECT_TRUE(HasLineWith(lines, "slowest")) << text;
  EXPECT_TRUE(HasLineWith(lines, "CPU " + std::to_string(fastest) + " ")) << text;
  EXPECT_TRUE(HasLineWith(lines, "fastest")) << text;
  EXPECT_TRUE(HasLineWith(lines, "all CPUs, 64 CPUs:  now min 1000.0")) << text;
}

// A CPU's clock rising over four intervals, then idle: the sparkline climbs from the lowest block
// to the highest, and the idle interval is a blank.
TEST(TableLines, TheHistoryIsASparklineOfTheLastIntervals) {
  std::vector<std::vector<CoreClockReading>> intervals;
  for (const double hz : {1.0e9, 2.0e9, 3.0e9, 4.0e9}) {
    intervals.push_back({Counted(0, hz, hz, 1)});
  }
  intervals.push_back({InState(0, CoreClockSource::MsrPmu, CoreClockState::Idle)});
  const Shown shown(PlanOf({0}), intervals);
  const std::vector<std::string> utf8 = shown.Lines(100, 10, true);
  EXPECT_TRUE(HasLineWith(utf8, "idle  ")) << Joined(utf8);
  EXPECT_TRUE(HasLineWith(utf8, "\u2581\u2583\u2586\u2588 ")) << Joined(utf8);
  const std::vector<std::string> ascii = shown.Lines(100, 10, false);
  EXPECT_TRUE(HasLineWith(ascii, "_-+# ")) << Joined(ascii);

  // A CPU that holds its clock but for a jitter of 1 MHz: the top blocks only, not a fall.
  std::vector<std::vector<CoreClockReading>> steady;
  for (int i = 0; i < 5; ++i) {
    steady.push_back({Counted(0, 4.0e9 - (i % 2) * 1.0e6, 4.0e9, 1)});
  }
  const std::vector<std::string> held = Shown(PlanOf({0}), steady).Lines(100, 10, false);
  EXPECT_TRUE(HasLineWith(held, "#####")) << Joined(held);
}

}  // namespace
