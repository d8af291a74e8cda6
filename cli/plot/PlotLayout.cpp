/*
 * Turns a run's findings into a Figure by stacking panels down one page. LayOutPlot picks the
 * panels, and each panel function first finds the widest value it must show, then calls
 * Page::Start for a frame that covers it, and maps values through that Frame as it appends shapes.
 * Start must come first, because it fixes the mapping and moves the page's running top past the
 * panel. The axes share RoundTicks, whose step also decides how many decimals their figures get.
 */
#include "cli/plot/PlotLayout.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

#include "cli/base/Spread.h"
#include "tscrate/RateMeasurement.h"

namespace cli {

namespace {

// All in points. The margins leave each frame 1000 - 100 - 130 = 770 wide.
constexpr double kPageWidth = 1000;
constexpr double kLeft = 100;   // room for the left axis' figures and name
constexpr double kRight = 130;  // and the right one's
constexpr double kPanelHeight = 250;
constexpr double kAbove = 34;         // a panel's title, and as much again for its legend
constexpr double kSubtitleLine = 15;  // each line under the title
constexpr double kBelow = 48;         // the bottom axis' figures and name
constexpr double kStripHeight = 14;   // a heat strip's row

const Colour kInk{0.12, 0.12, 0.12};
const Colour kMuted{0.40, 0.40, 0.40};
const Colour kGrid{0.88, 0.88, 0.88};
const Colour kWhite{1, 1, 1};
const Colour kRate{0.10, 0.35, 0.68};
// The rate's own blue, mostly transparent: the band and the clock's brackets read as belonging to
// the rate without hiding what they share the place with.
const Colour kBand{0.10, 0.35, 0.68, 0.14};
const Colour kBracket{0.10, 0.35, 0.68, 0.30};
const Colour kAgree{0.15, 0.55, 0.25};
// Also the colour of the rings for a test or CPU that gave nothing.
const Colour kAhead{0.82, 0.14, 0.14};
// Also the ring around a CPU whose rate was measured again.
const Colour kCrossed{0.92, 0.55, 0.05};
const Colour kMissing{0.55, 0.55, 0.55};

std::string Fixed(double value, int decimals) {
  char text[64];
  const auto end =
      std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
  std::string written(text, end.ptr);
  // No "-0.00" for a value that rounds to nothing.
  if (written[0] == '-' && written.find_first_not_of("-0.") == std::string::npos) {
    written.erase(0, 1);
  }
  return written;
}

// Three significant digits, however small.
std::string Significant(double value) {
  // Zero has no logarithm: log10 would give minus infinity, which no int can hold.
  if (value == 0) {
    return "0";
  }
  // The logarithm's floor is the place of the first digit. For 0.01234 it is -2, which gives 4
  // decimals and "0.0123"; for 123.4 it is 2, which gives none and "123". Larger numbers keep all
  // their whole digits, as decimals cannot go below zero.
  return Fixed(value, std::max(0, 2 - static_cast<int>(std::floor(std::log10(std::abs(value))))));
}

// Enough decimals to tell ticks a step apart.
int DecimalsFor(double step) {
  // A step of 0.2 gives 0.7, so 1 decimal; 0.05 gives 1.3, so 2. The small subtraction keeps a
  // step of 0.01, should its logarithm come out a hair beyond 2, from being given a third decimal.
  return step >= 1 ? 0 : static_cast<int>(std::ceil(-std::log10(step) - 1e-9));
}

std::string Seconds(long double seconds) {
  return Fixed(static_cast<double>(seconds),
               seconds < 1 ? DecimalsFor(static_cast<double>(seconds)) : 0) +
         " s";
}

// A panel's frame and the mapping from its values to the page.
struct Frame {
  Panel Area;
  // XFrom lands on the left edge and XTo on the right. The two must differ, here and in Y's pair,
  // or the mapping divides by zero; the panels see to that when they choose their ranges.
  double X(double value) const {
    return Area.X + (value - Area.XFrom) / (Area.XTo - Area.XFrom) * Area.Width;
  }
  // The page counts downwards and values upwards, so this measures from the bottom edge. In a
  // frame at 100, 250 high, for -1 to 1, the value 1 lands at 100, 0 at 225 and -1 at 350.
  double Y(double value) const {
    return Area.Y + Area.Height - (value - Area.YFrom) / (Area.YTo - Area.YFrom) * Area.Height;
  }
};

// The panels stacked down the page.
class Page {
 public:
  Figure Picture;

  // Opens the next panel below the last: title, subtitle lines, a row for the legend, then the
  // frame. With a subtitle of one line the frame starts 34 + 15 + 22 = 71 points below the panel's
  // top; at the usual height the next panel then begins at 71 + 250 + 48 = 369. The page's size is
  // set anew each time, so it is right after whichever panel comes last.
  Frame Start(const std::string& shows, const std::string& title, const std::string& subtitle,
              double xFrom, double xTo, double yFrom, double yTo, double height = kPanelHeight) {
    Picture.Labels.push_back({kLeft, top_ + 22, title, 15, Align::Left, true, false, kInk});
    double above = kAbove;
    // One label for each line of the subtitle. Running while from is at most the size, not less,
    // gives an empty subtitle its one blank line as well; without a further newline, find's npos
    // is cut down to the size and ends the loop.
    for (std::size_t from = 0; from <= subtitle.size();) {
      const std::size_t end = std::min(subtitle.find('\n', from), subtitle.size());
      above += kSubtitleLine;
      Picture.Labels.push_back({kLeft, top_ + above - 6, subtitle.substr(from, end - from), 11,
                                Align::Left, false, false, kMuted});
      from = end + 1;
    }
    above += 22;  // the legend's row
    Frame frame{
        {shows, kLeft, top_ + above, kPageWidth - kLeft - kRight, height, xFrom, xTo, yFrom, yTo}};
    Picture.Panels.push_back(frame.Area);
    Picture.Boxes.push_back({frame.Area.X, frame.Area.Y, frame.Area.Width, frame.Area.Height,
                             kWhite, shows + " frame"});
    top_ += above + height + kBelow;
    Picture.Width = kPageWidth;
    Picture.Height = top_ + 10;
    return frame;
  }

  // The frame's border, drawn over what is inside.
  void Border(const Frame& f) {
    // Panels call this last, so that these lines follow the grid and the bars in the list of
    // lines.
    const Panel& a = f.Area;
    const double right = a.X + a.Width, bottom = a.Y + a.Height;
    const std::string shows = a.Shows + " border";
    Picture.Lines.push_back({a.X, a.Y, right, a.Y, kMuted, 1, false, shows});
    Picture.Lines.push_back({a.X, bottom, right, bottom, kMuted, 1, false, shows});
    Picture.Lines.push_back({a.X, a.Y, a.X, bottom, kMuted, 1, false, shows});
    Picture.Lines.push_back({right, a.Y, right, bottom, kMuted, 1, false, shows});
  }

  // Draws the grid as well as the figures, so it comes before the panel's own lines and they
  // follow the grid in the list. A label's Y is its baseline, hence the 4 points down that centre
  // a figure on its grid line.
  template <typename Text>
  void LeftAxis(const Frame& f, const Ticks& ticks, Text text, const std::string& name) {
    for (const double value : ticks.Values) {
      const double y = f.Y(value);
      Picture.Lines.push_back({f.Area.X, y, f.Area.X + f.Area.Width, y, kGrid, 1, false, "grid"});
      Picture.Labels.push_back(
          {f.Area.X - 6, y + 4, text(value), 10, Align::Right, false, false, kInk});
    }
    Picture.Labels.push_back(
        {f.Area.X - 78, f.Area.Y + f.Area.Height / 2, name, 11, Align::Centre, false, true, kInk});
  }

  // Adds no grid of its own: it is given the left axis' ticks, so its figures sit on the lines
  // already there and say the same heights in another unit.
  template <typename Text>
  void RightAxis(const Frame& f, const Ticks& ticks, Text text, const std::string& name) {
    const double right = f.Area.X + f.Area.Width;
    for (const double value : ticks.Values) {
      Picture.Labels.push_back(
          {right + 6, f.Y(value) + 4, text(value), 10, Align::Left, false, false, kInk});
    }
    Picture.Labels.push_back({right + 6, f.Area.Y - 14, name, 11, Align::Left, false, false, kInk});
  }

  // The text function gets a tick's place on the axis, which need not be the number to print: the
  // CPU panels place by index and look the CPU's number up.
  template <typename Text>
  void BottomAxis(const Frame& f, const Ticks& ticks, Text text, const std::string& name) {
    const double bottom = f.Area.Y + f.Area.Height;
    for (const double value : ticks.Values) {
      Picture.Labels.push_back(
          {f.X(value), bottom + 15, text(value), 10, Align::Centre, false, false, kInk});
    }
    Picture.Labels.push_back(
        {f.Area.X + f.Area.Width / 2, bottom + 34, name, 11, Align::Centre, false, false, kInk});
  }

  // A sentence in the middle of the frame: why there is nothing, or less than usual, to see.
  void Note(const Frame& f, const std::string& text, double down = 0.5) {
    // The parameter down is a share of the frame's height, 0 at the top and 1 at the bottom, so
    // that two notes in one frame can keep apart.
    Picture.Labels.push_back({f.Area.X + f.Area.Width / 2, f.Area.Y + f.Area.Height * down, text,
                              13, Align::Centre, false, false, kMuted});
  }

  // Fills the row above the frame from its right edge leftwards, hence the walk from the last key
  // to the first, which leaves them reading in the order given. Text is not measured here: a key
  // takes 5.6 points a character and 30 for its square and gaps, so "standard deviation", 18
  // characters, takes 130.8.
  void Legend(const Frame& f, const std::vector<std::pair<Colour, std::string>>& keys) {
    double x = f.Area.X + f.Area.Width;
    for (auto key = keys.rbegin(); key != keys.rend(); ++key) {
      x -= 5.6 * static_cast<double>(key->second.size()) + 30;
      Picture.Boxes.push_back({x, f.Area.Y - 13, 9, 9, key->first, "legend"});
      Picture.Labels.push_back(
          {x + 13, f.Area.Y - 5, key->second, 10, Align::Left, false, false, kInk});
    }
  }

 private:
  // Where the next panel begins; only Start moves it.
  double top_ = 0;
};

// Values from -reach to reach with room around the widest, never an empty range.
double Reach(double widest, double least) {
  // The least reach matters when all values equal the mean: widest is then 0, and a range from 0
  // to 0 would make Frame::Y divide by zero. Otherwise 0.2 becomes 0.23.
  return std::max(widest * 1.15, least);
}

std::string CounterText(const tscrate::ClockContext& context) {
  std::string text = context.InvariantCounter ? "invariant time-stamp counter"
                                              : "time-stamp counter (not declared invariant)";
  if (context.Hypervisor) {
    text += " under a hypervisor";
  }
  text += ", against " + std::string(tscrate::ReferenceClock());
  // With no clock source named, the remark that it is computed from the counter is left out too.
  if (!context.ClockSource.empty()) {
    text += "; clock source " + context.ClockSource;
    if (context.ClockFollowsCounter) {
      text += " (computed from the counter)";
    }
  }
  return text;
}

// A rate of 3,000,000,300 Hz against a mean of 3 GHz is 300 / 3e9 * 1e6 = 0.1 ppm. The mean must
// not be zero.
double Ppm(double hz, double meanHz) {
  return (hz - meanHz) / meanHz * 1e6;
}

// The Hz beside a ppm tick, in MHz to as many decimals as the ticks' step needs.
std::string HzText(double ppm, double meanHz, double ppmStep) {
  // Dividing by 1e6 turns ppm into a share of the mean, and by 1e6 again turns Hz into MHz. At 3
  // GHz a step of 0.1 ppm is 0.0003 MHz, which needs 4 decimals: the tick at 0.1 ppm reads
  // 3000.0003.
  const double stepMHz = ppmStep * meanHz / 1e12;
  return Fixed(meanHz * (1 + ppm / 1e6) / 1e6, DecimalsFor(stepMHz));
}

// Whole numbers only: each one up to a score of them, else round ones.
Ticks WholeTicks(int from, int to) {
  Ticks ticks;
  // From 1 to 20 the difference is 19, so each number gets a tick; from 1 to 21 the round ones
  // take over, at 5, 10, 15 and 20.
  if (to - from < 20) {
    for (int value = from; value <= to; ++value) {
      ticks.Values.push_back(value);
    }
    return ticks;
  }
  // A range of 20 or more makes the step at least 5, so the ticks are whole already and rounding
  // only clears what floating point leaves behind.
  ticks = RoundTicks(from, to);
  for (double& value : ticks.Values) {
    value = std::round(value);
  }
  return ticks;
}

// Ticks at round CPU numbers, placed at the index of the CPU each names.
template <typename Entry>
Ticks CpuTicks(const std::vector<Entry>& entries) {
  // The entries must be in rising order of CPU: the first and last are taken as the range, and the
  // search below stops at the first CPU that is not smaller.
  Ticks ticks;
  if (entries.empty()) {
    return ticks;
  }
  const Ticks numbers = WholeTicks(entries.front().Cpu, entries.back().Cpu);
  for (const double number : numbers.Values) {
    // Machines may skip CPU numbers, and a skipped one gets no tick. With CPUs 0, 1, 4 and 5 the
    // numbers 2 and 3 drop out, and 4 is placed at index 2.
    const auto at = std::find_if(entries.begin(), entries.end(), [&](const Entry& entry) {
      return entry.Cpu >= static_cast<int>(number);
    });
    if (at != entries.end() && at->Cpu == static_cast<int>(number)) {
      ticks.Values.push_back(static_cast<double>(at - entries.begin()));
    }
  }
  return ticks;
}

// Draws each test at its number along the bottom and its distance from the mean upwards. A first
// pass over the tests finds the range, since the frame must exist before anything can be placed in
// it; a second pass draws them.
void SeriesPanel(Page& page, const RunReport& report) {
  const std::vector<TestOutcome>& tests = report.Tests;
  const int count = static_cast<int>(tests.size());
  const std::string title = "The counter's rate: " + MethodName(report.Settings.Method) +
                            " method, " + std::to_string(count) +
                            (count == 1 ? " test of " : " tests of ") +
                            Seconds(report.Settings.Seconds);
  const std::string subtitle = CounterText(report.Context);
  // Half a test of room on either side keeps the first and last dots off the frame's edges, and
  // gives a single test a range that is not empty.
  const double xFrom = 0.5, xTo = count + 0.5;
  // Without a summary there is no mean to measure from, so the frame gets a nominal range of -1 to
  // 1 and no axes, just a ring for each test near the bottom edge.
  if (!report.Summary) {
    const Frame f = page.Start("series", title, subtitle, xFrom, xTo, -1, 1);
    for (int i = 0; i < count; ++i) {
      page.Picture.Dots.push_back(
          {f.X(i + 1), f.Y(-1) - 8, 4, kAhead, true, "test " + std::to_string(i + 1) + " failed"});
    }
    page.Note(f, "No test gave a result: there is no rate to draw.");
    page.Border(f);
    return;
  }
  const double mean = static_cast<double>(report.Summary->MeanHz);
  const std::size_t results = ResultCount(tests);
  const bool spread = HasSpread(results);
  const double deviation = spread ? static_cast<double>(report.Summary->DeviationPpm) : 0;
  // Starting from the deviation makes sure the band fits even when no dot lies that far out.
  double widest = deviation;
  for (const TestOutcome& test : tests) {
    if (!test.Error) {
      // In ppm like the distance it is added to, so that the far end of the error bar stays within
      // the frame, not only its dot.
      const double uncertainty = test.Precise ? test.Precise->UncertaintyHz / mean * 1e6 : 0;
      widest = std::max(widest,
                        std::abs(Ppm(static_cast<double>(test.FrequencyHz), mean)) + uncertainty);
    }
  }
  const double reach = Reach(widest, 1e-5);
  // The step of 1e-6 ppm given for the mean only sets its decimals: at 3 GHz it is 3e-9 MHz, which
  // makes 9.
  const Frame f =
      page.Start("series", title,
                 subtitle + "\nmean " + HzText(0, mean, 1e-6) + " MHz" +
                     (spread ? ", standard deviation " + Significant(deviation) + " ppm" : ""),
                 xFrom, xTo, -reach, reach);
  const Ticks ticks = RoundTicks(-reach, reach);
  page.LeftAxis(
      f, ticks, [&](double v) { return Fixed(v, DecimalsFor(ticks.Step)); }, "ppm from the mean");
  page.RightAxis(
      f, ticks, [&](double v) { return HzText(v, mean, ticks.Step); }, "MHz");
  page.BottomAxis(
      f, WholeTicks(1, count), [](double v) { return Fixed(v, 0); }, "test");
  // The upper edge is the positive deviation, whose Y is the smaller number, so the height comes
  // out positive.
  if (spread) {
    page.Picture.Boxes.push_back({f.Area.X, f.Y(deviation), f.Area.Width,
                                  f.Y(-deviation) - f.Y(deviation), kBand, "standard deviation"});
  }
  page.Picture.Lines.push_back(
      {f.Area.X, f.Y(0), f.Area.X + f.Area.Width, f.Y(0), kRate, 1.5, true, "mean"});
  bool figureHasBars = false;
  for (int i = 0; i < count; ++i) {
    const TestOutcome& test = tests[static_cast<std::size_t>(i)];
    const std::string name = "test " + std::to_string(i + 1);
    const double x = f.X(i + 1);
    if (test.Error) {
      // A failed test keeps its place along the axis as a ring 8 points above the bottom edge, so
      // that the tests after it do not shift.
      page.Picture.Dots.push_back({x, f.Y(-reach) - 8, 4, kAhead, true, name + " failed"});
      continue;
    }
    const double ppm = Ppm(static_cast<double>(test.FrequencyHz), mean);
    if (test.Precise && test.Precise->UncertaintyHz > 0) {
      figureHasBars = true;
      const double u = test.Precise->UncertaintyHz / mean * 1e6;
      page.Picture.Lines.push_back(
          {x, f.Y(ppm - u), x, f.Y(ppm + u), kRate, 1.2, false, name + " uncertainty"});
    }
    // Beyond 200 tests the dots shrink, to overlap less.
    page.Picture.Dots.push_back({x, f.Y(ppm), count > 200 ? 1.5 : 3.5, kRate, false, name});
  }
  if (!spread) {
    page.Note(f, "One result: no standard deviation to draw.", 0.2);
  }
  // This note sits near the bottom, by the rings, and the one above near the top: one result among
  // several failures brings both.
  if (results < tests.size()) {
    page.Note(f,
              std::to_string(tests.size() - results) + " of " + std::to_string(count) +
                  " tests gave no result (the red rings)",
              0.9);
  }
  // The legend names only what is drawn: the classic method gives no standard errors.
  std::vector<std::pair<Colour, std::string>> keys = {
      {kRate, figureHasBars ? "each test, one standard error" : "each test"}};
  if (spread) {
    keys.push_back({kBand, "standard deviation"});
  }
  page.Legend(f, keys);
  page.Border(f);
}

enum class OffsetClass { Agree, Ahead, Crossed, Missing };

// The order of the checks matters. Bounds of 5 and -3 contradict each other, and must be found
// crossed before their signs are looked at, or they would pass for a counter ahead. Bounds of 3 to
// 10 and of -10 to -3 both count as Ahead, which covers behind; bounds that touch or span zero,
// such as 0 to 8, agree.
OffsetClass ClassOf(const CpuOffset& offset) {
  if (!offset.Bounds) {
    return OffsetClass::Missing;
  }
  if (offset.Bounds->LowerCycles > offset.Bounds->UpperCycles) {
    return OffsetClass::Crossed;
  }
  if (offset.Bounds->LowerCycles > 0 || offset.Bounds->UpperCycles < 0) {
    return OffsetClass::Ahead;
  }
  return OffsetClass::Agree;
}

Colour ColourOf(OffsetClass verdict) {
  // There is no default, so that a compiler which warns about unhandled enumerators can point here
  // when a class is added.
  switch (verdict) {
    case OffsetClass::Agree:
      return kAgree;
    case OffsetClass::Ahead:
      return kAhead;
    case OffsetClass::Crossed:
      return kCrossed;
    case OffsetClass::Missing:
      break;
  }
  return kMissing;
}

// The mean is the series' own, not the CPUs', so that this panel's zero is the same rate as the
// series panel's. CPUs are placed by their index in Rates, not by number, which leaves no gaps for
// numbers the machine skips.
void CpuRatesPanel(Page& page, const AllCpusFindings& cpus, double mean) {
  const int count = static_cast<int>(cpus.Rates.size());
  const bool apart = count <= kMostCpusDrawnApart;
  double widest = cpus.Spread ? static_cast<double>(cpus.Spread->DeviationPpm) : 0;
  int missing = 0;
  // One pass for both the range, out to the far end of each bar, and the number of CPUs without a
  // rate.
  for (const CpuRate& rate : cpus.Rates) {
    if (rate.Result) {
      widest = std::max(
          widest, std::abs(Ppm(rate.Result->Hz, mean)) + rate.Result->UncertaintyHz / mean * 1e6);
    } else {
      ++missing;
    }
  }
  const double reach = Reach(widest, 1e-5);
  std::string subtitle = std::to_string(count) + (count == 1 ? " CPU" : " CPUs") +
                         ", one group: the machine names no core types";
  if (cpus.RatesMeasuredAgain > 0) {
    subtitle += "; " + std::to_string(cpus.RatesMeasuredAgain) +
                " measured again (rings), too disturbed the first time";
  }
  const Frame f = page.Start("cpu rates", "Each CPU's rate, from the series' mean", subtitle, -0.5,
                             count - 0.5, -reach, reach);
  const Ticks ticks = RoundTicks(-reach, reach);
  page.LeftAxis(
      f, ticks, [&](double v) { return Fixed(v, DecimalsFor(ticks.Step)); }, "ppm from the mean");
  page.RightAxis(
      f, ticks, [&](double v) { return HzText(v, mean, ticks.Step); }, "MHz");
  page.BottomAxis(
      f, CpuTicks(cpus.Rates),
      [&](double v) { return std::to_string(cpus.Rates[static_cast<std::size_t>(v)].Cpu); }, "CPU");
  if (cpus.Spread) {
    // The CPUs have a mean of their own, and their band is centred on it. If it lies 0.2 ppm above
    // the series' mean and the deviation is 0.1, the band runs from 0.1 to 0.3.
    const double centre = Ppm(static_cast<double>(cpus.Spread->MeanHz), mean);
    const double d = static_cast<double>(cpus.Spread->DeviationPpm);
    page.Picture.Boxes.push_back({f.Area.X, f.Y(centre + d), f.Area.Width,
                                  f.Y(centre - d) - f.Y(centre + d), kBand,
                                  "cpus' standard deviation"});
  }
  page.Picture.Lines.push_back(
      {f.Area.X, f.Y(0), f.Area.X + f.Area.Width, f.Y(0), kRate, 1.5, true, "mean"});
  // Crowded bars take four fifths of a CPU's share of the width: for 128 CPUs, 770 / 128 * 0.8 is
  // about 4.8 points. The floor of 0.6 keeps them visible beyond about a thousand CPUs.
  const double barWidth = apart ? 1.2 : std::max(0.6, f.Area.Width / count * 0.8);
  for (int i = 0; i < count; ++i) {
    const CpuRate& rate = cpus.Rates[static_cast<std::size_t>(i)];
    const std::string name = "cpu " + std::to_string(rate.Cpu);
    const double x = f.X(i);
    if (!rate.Result) {
      page.Picture.Dots.push_back(
          {x, f.Y(-reach) - 8, apart ? 4.0 : 2.5, kAhead, true, name + " no rate"});
      continue;
    }
    const double ppm = Ppm(rate.Result->Hz, mean);
    const double u = rate.Result->UncertaintyHz / mean * 1e6;
    page.Picture.Lines.push_back(
        {x, f.Y(ppm - u), x, f.Y(ppm + u), kRate, barWidth, false, name + " uncertainty"});
    page.Picture.Dots.push_back({x, f.Y(ppm), apart ? 3.0 : 0.9, kRate, false, name});
    // The ring goes around the same point as the dot and is added to it, so the rate stays
    // readable inside.
    if (rate.MeasuredAgain) {
      page.Picture.Dots.push_back(
          {x, f.Y(ppm), apart ? 6.0 : 3.5, kCrossed, true, name + " measured again"});
    }
  }
  if (missing > 0) {
    page.Note(f,
              std::to_string(missing) + " of " + std::to_string(count) +
                  " CPUs gave no rate (the red rings at the bottom)",
              0.1);
  }
  std::vector<std::pair<Colour, std::string>> keys = {{kRate, "each CPU, one standard error"}};
  if (cpus.Spread) {
    keys.push_back({kBand, "CPUs' standard deviation"});
  }
  page.Legend(f, keys);
  page.Border(f);
}

// Draws, for each CPU, the span its counter's offset must lie in. The bounds come in cycles and
// are turned into nanoseconds for the range and the bars, while the verdict is reached on the
// cycles themselves.
void CpuOffsetsPanel(Page& page, const AllCpusFindings& cpus) {
  const int count = static_cast<int>(cpus.Offsets.size());
  const double ns = static_cast<double>(cpus.NanosecondsPerCycle);
  double widest = 0;
  int relayed = 0;
  for (const CpuOffset& offset : cpus.Offsets) {
    if (offset.Bounds) {
      // Both ends count by their size, since either may be the farther from zero, and crossed
      // bounds have them the wrong way round.
      widest = std::max({widest, std::abs(static_cast<double>(offset.Bounds->LowerCycles) * ns),
                         std::abs(static_cast<double>(offset.Bounds->UpperCycles) * ns)});
    }
    relayed += offset.Through.empty() ? 0 : 1;
  }
  // At least 1 ns either way, so that bounds of exactly zero still leave a range to draw in.
  const double reach = Reach(widest, 1);
  const bool apart = count <= kMostCpusDrawnApart;
  // A negative FirstCpu means that no number is known, and the sentence does without one.
  const std::string first =
      cpus.FirstCpu >= 0 ? "CPU " + std::to_string(cpus.FirstCpu) + "'s" : "the first CPU's";
  std::string subtitle = "Bounds on each counter's offset from " + first + ", in nanoseconds";
  if (relayed > 0) {
    subtitle += "; " + std::to_string(relayed) + " composed through other CPUs" +
                (apart ? " (open rings)" : "");
  }
  if (!apart) {
    subtitle +=
        "\nThe strips along the top: each CPU's verdict, and under it each CPU composed "
        "through others";
  }
  // Drawn together, the CPUs leave room at the top for the strips, above every bar.
  const Frame f = page.Start("cpu offsets", "Each CPU's counter against the first CPU's", subtitle,
                             -0.5, std::max(count, 1) - 0.5, -reach, apart ? reach : reach * 1.35);
  // The frame above was still given a width of one CPU, from -0.5 to 0.5, so that its mapping
  // holds with nothing to place.
  if (count == 0) {
    page.Note(f, "One CPU: no other counter to compare with.");
    page.Border(f);
    return;
  }
  // The ticks end at reach even where the frame goes on to 1.35 times that, which keeps the grid
  // lines out of the strips.
  const Ticks ticks = RoundTicks(-reach, reach);
  page.LeftAxis(
      f, ticks, [&](double v) { return Fixed(v, DecimalsFor(ticks.Step)); }, "offset (ns)");
  page.BottomAxis(
      f, CpuTicks(cpus.Offsets),
      [&](double v) { return std::to_string(cpus.Offsets[static_cast<std::size_t>(v)].Cpu); },
      "CPU");
  page.Picture.Lines.push_back(
      {f.Area.X, f.Y(0), f.Area.X + f.Area.Width, f.Y(0), kInk, 1, false, "zero"});
  // The axis spans exactly count units, so this is one CPU's share in points, and cells drawn half
  // to each side of x meet without gaps.
  const double cell = f.Area.Width / count;
  const double barWidth = apart ? 3 : std::max(0.6, cell * 0.8);
  for (int i = 0; i < count; ++i) {
    const CpuOffset& offset = cpus.Offsets[static_cast<std::size_t>(i)];
    const std::string name = "cpu " + std::to_string(offset.Cpu);
    const OffsetClass verdict = ClassOf(offset);
    const double x = f.X(i);
    if (!apart) {
      // The verdicts' heat strip along the top of the frame, one cell a CPU, and under it the
      // CPUs composed through others.
      page.Picture.Boxes.push_back({x - cell / 2, f.Area.Y + 2, cell, kStripHeight - 4,
                                    ColourOf(verdict), name + " verdict"});
      // This row ends 19 points below the frame's top. The highest bar cannot come closer than
      // about 37: the room above reach is 0.35 of a range of 2.35, over 250 points.
      if (!offset.Through.empty()) {
        page.Picture.Boxes.push_back(
            {x - cell / 2, f.Area.Y + kStripHeight, cell, 5, kInk, name + " relayed"});
      }
    }
    // Checked only after the strips are drawn, so that a CPU without bounds still has its cell
    // there.
    if (!offset.Bounds) {
      page.Picture.Dots.push_back(
          {x, f.Y(-reach) - 8, apart ? 4.0 : 2.5, kAhead, true, name + " no bounds"});
      continue;
    }
    const double lower = static_cast<double>(offset.Bounds->LowerCycles) * ns;
    const double upper = static_cast<double>(offset.Bounds->UpperCycles) * ns;
    // Among many, a CPU whose counter differs is drawn wider, to be seen at once.
    const double width = !apart && verdict != OffsetClass::Agree ? 3 : barWidth;
    // Crossed bounds need no care here: the line merely runs the other way, and its length shows
    // by how much they cross.
    page.Picture.Lines.push_back(
        {x, f.Y(lower), x, f.Y(upper), ColourOf(verdict), width, false, name + " bounds"});
    // Drawn together, the CPUs have the strip's second row for this instead of a ring.
    if (apart && !offset.Through.empty()) {
      page.Picture.Dots.push_back(
          {x, f.Y((lower + upper) / 2), apart ? 6.0 : 3.0, kInk, true, name + " relayed"});
    }
  }
  page.Legend(f, {{kAgree, "agree within the bounds"},
                  {kAhead, "ahead or behind"},
                  {kCrossed, "bounds crossed"},
                  {kMissing, "no bounds"}});
  page.Border(f);
}

// Draws each sample's drift against the time it was taken. The title and the last drift come from
// the verdict, not from the samples, so they are there even when no sample is.
void ClockPanel(Page& page, const tscrate::ClockVerdict& verdict,
                const std::vector<ClockDriftSample>& drift) {
  const std::string title = std::string("The clocks' drift from CLOCK_MONOTONIC: ") +
                            (verdict.Trusted ? "trusted" : "not trusted") +
                            (verdict.Complete ? "" : ", verdict incomplete");
  const std::string subtitle =
      "libtscrate's steady_clock less CLOCK_MONOTONIC read around it; "
      "the bar is the two reads' bracket. Last drift " +
      std::to_string(verdict.LastDriftNanoseconds) + " ns";
  double widest = 0;
  double last = 0;
  for (const ClockDriftSample& sample : drift) {
    // Half the bracket lies on each side of the drift. A drift of -30 ns with a bracket of 20
    // reaches 40 from zero, and Reach makes that 46.
    widest = std::max(widest, std::abs(static_cast<double>(sample.DriftNanoseconds)) +
                                  static_cast<double>(sample.BracketNanoseconds) / 2);
    last = std::max(last, std::chrono::duration<double>(sample.At).count());
  }
  const double reach = Reach(widest, 10);
  // A lone sample at time zero would leave the axis no length; a tenth of a second is the least it
  // gets.
  const double span = std::max(last, 0.1);
  // The 3 in a hundred on either side keep the first and last samples off the edges. The time
  // ticks below run over the span without that margin, so none falls before zero.
  const Frame f = page.Start("clock", title, subtitle, -span * 0.03, span * 1.03, -reach, reach);
  if (drift.empty()) {
    page.Note(f, "The clocks were not sampled: no drift to draw.");
    page.Border(f);
    return;
  }
  const Ticks ticks = RoundTicks(-reach, reach);
  page.LeftAxis(
      f, ticks, [&](double v) { return Fixed(v, DecimalsFor(ticks.Step)); }, "drift (ns)");
  const Ticks times = RoundTicks(0, span);
  page.BottomAxis(
      f, times, [&](double v) { return Fixed(v, DecimalsFor(times.Step)); },
      "seconds into the wait");
  page.Picture.Lines.push_back(
      {f.Area.X, f.Y(0), f.Area.X + f.Area.Width, f.Y(0), kInk, 1, false, "zero"});
  for (std::size_t i = 0; i < drift.size(); ++i) {
    const ClockDriftSample& sample = drift[i];
    const double x = f.X(std::chrono::duration<double>(sample.At).count());
    const double d = static_cast<double>(sample.DriftNanoseconds);
    const double half = static_cast<double>(sample.BracketNanoseconds) / 2;
    const std::string name = "sample " + std::to_string(i);
    page.Picture.Lines.push_back(
        {x, f.Y(d - half), x, f.Y(d + half), kBracket, 3, false, name + " bracket"});
    page.Picture.Dots.push_back({x, f.Y(d), 2.5, kRate, false, name});
  }
  page.Border(f);
}

}  // namespace

// Takes the smallest round step that is at least a fifth of the range, which makes for six ticks
// at the most. From -2.3 to 2.3 a fifth is 0.92, the step becomes 1, and the ticks are -2, -1, 0,
// 1 and 2.
Ticks RoundTicks(double low, double high) {
  Ticks ticks;
  const double range = high - low;
  // Written as a negation so that a range that is not a number ends here too. Step keeps its
  // default of 1, which callers can still pass to DecimalsFor.
  if (!(range > 0)) {
    ticks.Values = {low};
    return ticks;
  }
  const double rough = range / 5;
  const double power = std::pow(10, std::floor(std::log10(rough)));
  // The power is the one at or below a fifth of the range, so a fifth beyond 5 times it needs the
  // last multiple, 10.
  for (const double multiple : {1.0, 2.0, 5.0, 10.0}) {
    ticks.Step = multiple * power;
    if (ticks.Step >= rough) {
      break;
    }
  }
  // Starts at the first multiple of the step not below low. The slack at the end saves a tick that
  // belongs exactly on high but has drifted past it through repeated addition.
  for (double value = std::ceil(low / ticks.Step) * ticks.Step; value <= high + ticks.Step * 1e-9;
       value += ticks.Step) {
    // The same drift can leave a tiny remainder where zero belongs, and ceil can give a negative
    // zero; both become a plain 0.
    ticks.Values.push_back(std::abs(value) < ticks.Step * 1e-9 ? 0 : value);
  }
  return ticks;
}

// The order of the calls is the order down the page. The series always has its panel, and the
// others depend on what was asked for and found.
Figure LayOutPlot(const PlotRun& run) {
  Page page;
  const RunReport& report = run.Report;
  SeriesPanel(page, report);
  if (report.Settings.AllCpus) {
    // Both are needed: the findings to draw, and the summary's mean that the rates are measured
    // from. Lacking either, one panel with a sentence takes the place of two.
    if (report.AllCpus && report.Summary) {
      CpuRatesPanel(page, *report.AllCpus, static_cast<double>(report.Summary->MeanHz));
      CpuOffsetsPanel(page, *report.AllCpus);
    } else {
      const Frame f = page.Start("cpu rates", "Each CPU's rate",
                                 "Every CPU is measured against the series' mean", 0, 1, -1, 1);
      page.Note(f, "No test gave a result: no mean to measure every CPU against.");
      page.Border(f);
    }
  }
  // It is the verdict that brings this panel; drift samples without one are not drawn.
  if (report.Clock) {
    ClockPanel(page, *report.Clock, run.Drift);
  }
  return page.Picture;
}

}  // namespace cli
