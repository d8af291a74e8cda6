#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "cli/allcpus/AllCpus.h"
#include "cli/plot/PlotDrawing.h"
#include "cli/plot/PlotLayout.h"
#include "tests/cli/FailingHost.h"
#include "tests/engine/MachineUnderTest.h"

namespace {

// A panel's value at a point of the page, the layout's mapping undone.
double ValueAtY(const cli::Panel& panel, double y) {
  return panel.YFrom + (panel.Y + panel.Height - y) / panel.Height * (panel.YTo - panel.YFrom);
}
double ValueAtX(const cli::Panel& panel, double x) {
  return panel.XFrom + (x - panel.X) / panel.Width * (panel.XTo - panel.XFrom);
}
bool Inside(const cli::Panel& panel, double x, double y) {
  return x >= panel.X && x <= panel.X + panel.Width && y >= panel.Y && y <= panel.Y + panel.Height;
}

// With CPUFREQ_PLOT_SAMPLES naming a folder, the figure drawn there to be looked at.
void KeepSample(const cli::Figure& figure, const std::string& name) {
  if (const char* samples = std::getenv("CPUFREQ_PLOT_SAMPLES")) {
    std::string png;
    ASSERT_EQ(cli::DrawPlot(figure, cli::PlotFormat::Png, png), std::nullopt);
    std::ofstream(std::string(samples) + "/" + name, std::ios::binary) << png;
  }
}

cli::TestOutcome Precise(double hz, double uncertaintyHz) {
  cli::TestOutcome test;
  test.FrequencyHz = hz;
  test.Precise = tscrate::Rate{};
  test.Precise->Hz = hz;
  test.Precise->UncertaintyHz = uncertaintyHz;
  return test;
}

cli::TestOutcome Failed() {
  cli::TestOutcome test;
  test.Error = "The clock CLOCK_MONOTONIC_RAW cannot be read";
  return test;
}

cli::PlotRun SeriesRun(const std::vector<cli::TestOutcome>& tests) {
  cli::PlotRun run;
  run.Report.Settings.Tests = static_cast<int>(tests.size());
  run.Report.Tests = tests;
  std::vector<long double> results;
  for (const cli::TestOutcome& test : tests) {
    if (!test.Error) {
      results.push_back(test.FrequencyHz);
    }
  }
  if (!results.empty()) {
    run.Report.Summary = timebase::Summarise(results);
  }
  return run;
}

// Three tests of a 3 GHz counter, 6 kHz apart (2 ppm) with their standard errors, and a fourth
// that failed: each point and its bar land at its ppm from the mean, the band spans the standard
// deviation, the mean lies at zero, and the axis holds every bar.
TEST(PlotLayoutTest, EachTestLandsAtItsPpmFromTheMeanWithItsBar) {
  const cli::PlotRun run = SeriesRun(
      {Precise(3e9 - 6000, 1500), Precise(3e9, 3000), Precise(3e9 + 6000, 300), Failed()});
  const cli::Figure figure = cli::LayOutPlot(run);
  const cli::Panel* series = figure.PanelShowing("series");
  ASSERT_NE(series, nullptr);
  const double expectedPpm[] = {-2, 0, 2};
  const double uncertaintyPpm[] = {0.5, 1, 0.1};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const std::string name = "test " + std::to_string(i + 1);
    const auto dots = figure.DotsShowing(name);
    ASSERT_EQ(dots.size(), 1u);
    EXPECT_NEAR(ValueAtX(*series, dots[0]->X), i + 1, 1e-9);
    EXPECT_NEAR(ValueAtY(*series, dots[0]->Y), expectedPpm[i], 1e-6);
    const auto bars = figure.LinesShowing(name + " uncertainty");
    ASSERT_EQ(bars.size(), 1u);
    EXPECT_NEAR(ValueAtY(*series, bars[0]->Y1), expectedPpm[i] - uncertaintyPpm[i], 1e-6);
    EXPECT_NEAR(ValueAtY(*series, bars[0]->Y2), expectedPpm[i] + uncertaintyPpm[i], 1e-6);
    EXPECT_TRUE(Inside(*series, bars[0]->X1, bars[0]->Y1));
    EXPECT_TRUE(Inside(*series, bars[0]->X2, bars[0]->Y2));
  }
  const auto band = figure.BoxesShowing("standard deviation");
  ASSERT_EQ(band.size(), 1u);
  const double deviation = static_cast<double>(run.Report.Summary->DeviationPpm);
  EXPECT_NEAR(ValueAtY(*series, band[0]->Y), deviation, 1e-6);
  EXPECT_NEAR(ValueAtY(*series, band[0]->Y + band[0]->Height), -deviation, 1e-6);
  const auto mean = figure.LinesShowing("mean");
  ASSERT_EQ(mean.size(), 1u);
  EXPECT_NEAR(ValueAtY(*series, mean[0]->Y1), 0, 1e-9);
  // The failed test is marked where it would be, and said so.
  ASSERT_EQ(figure.DotsShowing("test 4 failed").size(), 1u);
  EXPECT_NEAR(ValueAtX(*series, figure.DotsShowing("test 4 failed")[0]->X), 4, 1e-9);
  EXPECT_TRUE(figure.HasLabel("1 of 4 tests gave no result"));
  EXPECT_TRUE(figure.HasLabel("precise method, 4 tests of 1 s"));
}

// What the data lacks is said in the picture, never left as an empty axis.
TEST(PlotLayoutTest, MissingDataIsSaidInThePicture) {
  struct Case {
    const char* Name;
    cli::PlotRun Run;
    const char* Says;
  };
  cli::PlotRun noMean = SeriesRun({Failed(), Failed()});
  noMean.Report.Settings.AllCpus = true;
  cli::PlotRun oneCpu = SeriesRun({Precise(3e9, 1), Precise(3e9 + 1, 1)});
  oneCpu.Report.Settings.AllCpus = true;
  oneCpu.Report.AllCpus.emplace();
  oneCpu.Report.AllCpus->Rates.push_back({0, tscrate::Rate{3e9, 1, 0, 0, 0, 0, {0}}, "", false});
  cli::PlotRun noDrift = SeriesRun({Precise(3e9, 1)});
  noDrift.Report.Clock = tscrate::ClockVerdict{};
  const Case cases[] = {
      {"no result", SeriesRun({Failed(), Failed()}), "No test gave a result"},
      {"one test", SeriesRun({Precise(3e9, 1)}), "One result: no standard deviation"},
      {"every CPU without a mean", noMean, "no mean to measure every CPU against"},
      {"one CPU", oneCpu, "One CPU: no other counter to compare with"},
      {"clocks never sampled", noDrift, "no drift to draw"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const cli::Figure figure = cli::LayOutPlot(c.Run);
    std::string name = std::string("plot-") + c.Name + ".png";
    std::replace(name.begin(), name.end(), ' ', '-');
    KeepSample(figure, name);
    EXPECT_TRUE(figure.HasLabel(c.Says));
    EXPECT_GT(figure.Height, 0);
    for (const cli::Panel& panel : figure.Panels) {
      EXPECT_LT(panel.YFrom, panel.YTo) << panel.Shows;  // never an empty axis
      EXPECT_LT(panel.XFrom, panel.XTo) << panel.Shows;
    }
  }
  EXPECT_TRUE(
      cli::LayOutPlot(SeriesRun({Precise(3e9, 1)})).BoxesShowing("standard deviation").empty());
}

// The clocks' samples at their times into the wait, each with its bracket around it.
TEST(PlotLayoutTest, TheClocksDriftLandsAtItsTimeWithItsBracket) {
  cli::PlotRun run = SeriesRun({Precise(3e9, 1)});
  run.Report.Clock = tscrate::ClockVerdict{};
  run.Drift = {{std::chrono::milliseconds(0), 40, 100},
               {std::chrono::milliseconds(500), -120, 60},
               {std::chrono::milliseconds(1000), 10, 20}};
  const cli::Figure figure = cli::LayOutPlot(run);
  const cli::Panel* clock = figure.PanelShowing("clock");
  ASSERT_NE(clock, nullptr);
  for (std::size_t i = 0; i < run.Drift.size(); ++i) {
    SCOPED_TRACE(i);
    const auto dot = figure.DotsShowing("sample " + std::to_string(i));
    const auto bracket = figure.LinesShowing("sample " + std::to_string(i) + " bracket");
    ASSERT_EQ(dot.size(), 1u);
    ASSERT_EQ(bracket.size(), 1u);
    const double drift = static_cast<double>(run.Drift[i].DriftNanoseconds);
    const double half = static_cast<double>(run.Drift[i].BracketNanoseconds) / 2;
    EXPECT_NEAR(ValueAtX(*clock, dot[0]->X), static_cast<double>(i) * 0.5, 1e-9);
    EXPECT_NEAR(ValueAtY(*clock, dot[0]->Y), drift, 1e-6);
    EXPECT_NEAR(ValueAtY(*clock, bracket[0]->Y1), drift - half, 1e-6);
    EXPECT_NEAR(ValueAtY(*clock, bracket[0]->Y2), drift + half, 1e-6);
    EXPECT_TRUE(Inside(*clock, bracket[0]->X1, bracket[0]->Y2));
  }
}

// 512 scripted CPUs measured as --all-cpus measures them, one of them 5 us ahead and one that
// gave no rate: every CPU is drawn, each rate's bar and each offset's bounds inside its axis,
// the verdicts' strip coloured by each CPU's verdict, and the CPUs composed through others marked.
TEST(PlotLayoutTest, FiveHundredTwelveCpusAreEachDrawnInsideTheirAxes) {
  testing_support::FailingHost host;
  host.Cpus = {};
  for (int cpu = 0; cpu < 512; ++cpu) {
    host.Cpus.push_back(cpu);
  }
  host.OffsetCycles[300] = 15000;           // 5 us ahead at 3 GHz
  host.Migrations = {{77, 1000, 0, true}};  // CPU 77 goes offline during its measurement
  cli::AllCpusSettings settings;
  settings.Seconds = 0.0001L;
  settings.RoundTrips = 20;
  settings.MeanHz = 3e9L;
  settings.OfflineGrace = std::chrono::milliseconds::zero();
  settings.Run = cli::RunInTurn;
  cli::PlotRun run = SeriesRun({Precise(3e9, 0.5), Precise(3e9 + 0.3, 0.5)});
  run.Report.Settings.AllCpus = true;
  {
    const testing_support::MachineUnderTest underCalls(host);
    run.Report.AllCpus = cli::MeasureAllCpus(settings);
  }
  const cli::Figure figure = cli::LayOutPlot(run);
  const cli::Panel* rates = figure.PanelShowing("cpu rates");
  const cli::Panel* offsets = figure.PanelShowing("cpu offsets");
  ASSERT_NE(rates, nullptr);
  ASSERT_NE(offsets, nullptr);
  int relayed = 0;
  for (const cli::CpuRate& rate : run.Report.AllCpus->Rates) {
    const std::string name = "cpu " + std::to_string(rate.Cpu);
    if (rate.Cpu == 77) {
      EXPECT_EQ(figure.DotsShowing(name + " no rate").size(), 1u);
      continue;
    }
    const auto bar = figure.LinesShowing(name + " uncertainty");
    ASSERT_EQ(bar.size(), 1u) << name;
    EXPECT_TRUE(Inside(*rates, bar[0]->X1, bar[0]->Y1) && Inside(*rates, bar[0]->X2, bar[0]->Y2))
        << name;
  }
  for (const cli::CpuOffset& offset : run.Report.AllCpus->Offsets) {
    const std::string name = "cpu " + std::to_string(offset.Cpu);
    ASSERT_EQ(figure.BoxesShowing(name + " verdict").size(), 1u) << name;
    const cli::Colour cell = figure.BoxesShowing(name + " verdict")[0]->Fill;
    if (offset.Cpu == 77) {
      EXPECT_EQ(figure.DotsShowing(name + " no bounds").size(), 1u);
      EXPECT_EQ(cell.G, 0.55);  // grey: no bounds
      continue;
    }
    const auto bounds = figure.LinesShowing(name + " bounds");
    ASSERT_EQ(bounds.size(), 1u) << name;
    EXPECT_TRUE(Inside(*offsets, bounds[0]->X1, bounds[0]->Y1) &&
                Inside(*offsets, bounds[0]->X2, bounds[0]->Y2))
        << name;
    EXPECT_EQ(cell.R > 0.5 && cell.G < 0.2, offset.Cpu == 300) << name;  // red: ahead
    if (offset.Cpu == 300) {
      EXPECT_GT(ValueAtY(*offsets, bounds[0]->Y1), 0);  // ahead: both bounds above zero
    }
    // Too many for rings: marked in the strip under the verdicts'.
    const auto mark = figure.BoxesShowing(name + " relayed");
    EXPECT_EQ(mark.size(), offset.Through.empty() ? 0u : 1u) << name;
    relayed += mark.empty() ? 0 : 1;
  }
  EXPECT_GT(relayed, 0);
  EXPECT_TRUE(figure.HasLabel("512 CPUs"));

  KeepSample(figure, "plot-512-cpus.png");
}

}  // namespace
