/*
 * Turns one interval's figures and the statistics so far into the text lines of the table.
 * TableLines builds the heading, the summaries and each group's sparkline scale first, then
 * settles which rows fit the height, and only then formats them. Rows are rebuilt from the
 * interval at each attempt, first one per CPU, then folded at coarser steps, at last the two
 * extremes of a group. A row points into the interval's figures and names its history by slot, so
 * both must stay unchanged until the text is made. Lines are measured in characters, not bytes,
 * because sparklines may be UTF-8.
 */
#include "cli/watch/TableLayout.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <map>
#include <tuple>

#include "cli/watch/RecordNumbers.h"
#include "cli/watch/WallTime.h"

namespace cli {

namespace {

constexpr double kHzPerMHz = 1.0e6;
constexpr int kPercent = 100;
// The steps at which CPUs' clocks count as the same when they must share rows, in MHz: the
// table's own tenth first, then coarser.
constexpr double kFoldStepsMHz[] = {0.1, 10, 100};
constexpr const char* kUtf8Levels[] = {"\u2581", "\u2582", "\u2583", "\u2584",
                                       "\u2585", "\u2586", "\u2587", "\u2588"};
constexpr const char kAsciiLevels[] = "_.-~=+*#";
constexpr int kLevels = 8;
// A share of the highest clock: with a highest of 4000 MHz the bottom of the scale is 3600 MHz or
// lower.
constexpr double kLeastSpan = 0.1;

std::string Mhz(double hz) {
  return FixedNumber(hz / kHzPerMHz, 1);
}

// Widths here are in bytes, which equal columns for ASCII text only. A text too long for its field
// is kept whole and pushes the fields after it to the right.
std::string PadLeft(const std::string& text, std::size_t width) {
  return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

std::string PadRight(const std::string& text, std::size_t width) {
  return text.size() >= width ? text : text + std::string(width - text.size(), ' ');
}

// "0-3,8,10-11"
std::string CpuRanges(const std::vector<int>& cpus) {
  std::string text;
  for (std::size_t i = 0; i < cpus.size();) {
    std::size_t j = i;
    // Follows a run of consecutive numbers to its end, so the list has to be ascending. For
    // 0,1,2,3,8 the first pass stops at j = 3 and writes "0-3", and the next begins at the 8.
    while (j + 1 < cpus.size() && cpus[j + 1] == cpus[j] + 1) {
      ++j;
    }
    text += (text.empty() ? "" : ",") + std::to_string(cpus[i]);
    if (j > i) {
      text += "-" + std::to_string(cpus[j]);
    }
    i = j + 1;
  }
  return text;
}

// Cuts by characters without splitting one: bytes of the form 10xxxxxx continue a UTF-8 character
// and are passed over, so the cut falls just before the first lead byte past the width. A width of
// 0 gives an empty line.
std::string Truncated(const std::string& line, std::size_t width) {
  std::size_t columns = 0;
  for (std::size_t i = 0; i < line.size(); ++i) {
    if ((static_cast<unsigned char>(line[i]) & 0xC0) != 0x80) {
      if (columns == width) {
        return line.substr(0, i);
      }
      ++columns;
    }
  }
  return line;
}

struct Range {
  double Lowest = 0;
  double Highest = 0;
  // Tells an empty range from one at 0; the first value replaces both ends, or the initial 0 would
  // stay as the lowest.
  bool Any = false;
  void Add(double value) {
    Lowest = Any ? std::min(Lowest, value) : value;
    Highest = Any ? std::max(Highest, value) : value;
    Any = true;
  }
};

// Draws the last entries of the history, as many as fit in length, on the scale of the whole
// group, so that rows of one group can be compared by eye. An interval without a clock takes a
// space and keeps the later marks in their columns.
std::string Sparkline(const History& history, const Range& range, std::size_t length, bool utf8) {
  std::string line;
  const std::size_t shown = std::min(length, history.Size());
  for (std::size_t i = history.Size() - shown; i < history.Size(); ++i) {
    const std::optional<double> value = history.At(i);
    if (!value) {
      line += ' ';
      continue;
    }
    // The blocks span a tenth of the highest clock at least, so that a jitter of a few MHz
    // does not look like the fall of a throttled core.
    const double lowest = std::min(range.Lowest, range.Highest * (1 - kLeastSpan));
    int level = kLevels / 2;
    // With a range of 3990 to 4000 MHz the scale starts at 3600, so 3990 gives 390 / 400 * 7 + 0.5
    // = 7.3, level 7, still the top block. A highest of 0 leaves no span to divide by, and the
    // middle level stays.
    if (range.Highest > lowest) {
      level = static_cast<int>((*value - lowest) / (range.Highest - lowest) * (kLevels - 1) + 0.5);
      level = std::clamp(level, 0, kLevels - 1);
    }
    line += utf8 ? std::string(kUtf8Levels[level]) : std::string(1, kAsciiLevels[level]);
  }
  return line;
}

// One row of the table: a CPU, or CPUs sharing their figures.
struct Row {
  std::vector<int> Cpus;
  std::size_t Slot = 0;  // of the first CPU, for its history
  // Not owned: points into the interval's Cpus. In a shared row it is the first member's, whose
  // source and state the others have too, as both are part of the folding key.
  const CpuFigures* Figures = nullptr;
  std::optional<double> ClockHz;  // the row's clock: the members' mean
  std::string Note;               // "slowest", "fastest" where a group shows those alone
};

std::string RowText(const Row& row, const History& history, const Range& range,
                    const TableScreen& screen) {
  const CpuFigures& figures = *row.Figures;
  std::string label = row.Cpus.size() == 1 ? "CPU " + std::to_string(row.Cpus.front())
                                           : "CPUs " + CpuRanges(row.Cpus);
  std::string clock = row.ClockHz ? Mhz(*row.ClockHz) + " MHz" : StateKey(figures.State);
  std::string busy = figures.Busy ? "busy " + Mhz(figures.Busy->Hz) + " MHz" : "";
  std::string share =
      figures.Share
          ? std::to_string(static_cast<int>(std::lround(figures.Share->Share * kPercent))) + "%"
          : "";
  std::string line = "  " + PadRight(label, 12) + PadLeft(clock, 12) + "  " + PadRight(busy, 19) +
                     PadLeft(share, 4) + "  " + PadRight(tscrate::SourceKey(figures.Source), 16);
  if (!row.Note.empty()) {
    line += row.Note + "  ";
  }
  // With no field over its width and no note this is 69 columns, which leaves 11 for the sparkline
  // on a screen of 80.
  const std::size_t used = ScreenWidth(line);
  // Asks for at least two free columns, and also keeps the unsigned subtraction below from
  // wrapping.
  if (static_cast<std::size_t>(screen.Width) > used + 1) {
    line += Sparkline(history, range, static_cast<std::size_t>(screen.Width) - used, screen.Utf8);
  }
  return line;
}

struct GroupRows {
  std::string Summary;
  std::vector<Row> Rows;
  Range HistoryRange;
};

// The group's rows, CPUs whose clocks round to the same step (0: none share) sharing a row.
std::vector<Row> RowsOf(const WatchPlan& plan, const WatchInterval& interval, std::size_t group,
                        double stepMHz) {
  std::vector<Row> rows;
  // Maps source, state and rounded clock to an index in rows; an index stays good when the vector
  // grows, where a pointer would not.
  std::map<std::tuple<int, int, long long>, std::size_t> byFigures;
  for (std::size_t slot = 0; slot < interval.Cpus.size(); ++slot) {
    const CpuFigures& figures = interval.Cpus[slot];
    if (plan.GroupOfCpu[slot] != group) {
      continue;
    }
    std::optional<double> hz;
    if (figures.Clock) {
      hz = figures.Clock->Hz;
    }
    if (stepMHz > 0) {
      // At a step of 10 MHz, 3496 and 3504 both round to 350 and share a row, while 3506 rounds to
      // 351 and does not. CPUs without a clock get -1, so they share only among themselves.
      const long long step = hz ? std::llround(*hz / kHzPerMHz / stepMHz) : -1;
      const auto key =
          std::make_tuple(static_cast<int>(figures.Source), static_cast<int>(figures.State), step);
      const auto found = byFigures.find(key);
      if (found != byFigures.end()) {
        Row& row = rows[found->second];
        if (hz && row.ClockHz) {
          const double members = static_cast<double>(row.Cpus.size());
          // Carries the mean on by one member, so it must come before the push_back that changes
          // the count: three CPUs at 3500 MHz and one at 3504 give (3 * 3500 + 3504) / 4 = 3501.
          row.ClockHz = (*row.ClockHz * members + *hz) / (members + 1);
        }
        row.Cpus.push_back(figures.Cpu);
        continue;
      }
      // The index the row pushed below will have.
      byFigures[key] = rows.size();
    }
    rows.push_back(Row{{figures.Cpu}, slot, &figures, hz, ""});
  }
  return rows;
}

// CPUs without a clock count as members but not in the minimum, mean and maximum; where none has a
// clock, that part of the line is left out.
std::string GroupSummary(const WatchPlan& plan, const WatchInterval& interval,
                         const WatchStatistics& statistics, std::size_t group) {
  Extremes now;
  std::size_t members = 0;
  for (std::size_t slot = 0; slot < interval.Cpus.size(); ++slot) {
    if (plan.GroupOfCpu[slot] == group) {
      ++members;
      if (interval.Cpus[slot].Clock) {
        now.Add(interval.Cpus[slot].Clock->Hz);
      }
    }
  }
  std::string line =
      plan.Groups[group].Name + ", " + std::to_string(members) + (members == 1 ? " CPU" : " CPUs");
  if (now.Count > 0) {
    line += ":  now min " + Mhz(now.Lowest) + "  mean " + Mhz(now.Mean()) + "  max " +
            Mhz(now.Highest) + " MHz";
  }
  const Extremes& overall = statistics.OfGroup(group);
  if (overall.Count > 0) {
    line += "   since the start " + Mhz(overall.Lowest) + " to " + Mhz(overall.Highest);
  }
  return line;
}

std::string Heading(const WatchPlan& plan, const WatchInterval& interval) {
  std::string line = "Core clocks every " + FixedNumber(plan.IntervalSeconds, 1) + " s, interval " +
                     std::to_string(interval.Index + 1);
  // A count of 0 means a watch without an end, so no total is given.
  if (plan.Count > 0) {
    line += " of " + std::to_string(plan.Count);
  }
  return line + ", " + TimeOfDay(interval.Wall) + " UTC   (Ctrl-C ends)";
}

}  // namespace

// Counts the bytes that do not continue a UTF-8 character: a block of the sparkline is three bytes
// but one column.
std::size_t ScreenWidth(const std::string& line) {
  return static_cast<std::size_t>(std::count_if(line.begin(), line.end(), [](char c) {
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  }));
}

std::vector<std::string> TableLines(const WatchPlan& plan, const WatchInterval& interval,
                                    const WatchStatistics& statistics, const TableScreen& screen,
                                    const std::string& lastNotice) {
  std::vector<std::string> heading = {Heading(plan, interval)};
  if (plan.ActiveLength.count() > 0) {
    heading.push_back("active estimate: each CPU without another source loaded for " +
                      FixedNumber(static_cast<double>(plan.ActiveLength.count()) * 1e-9, 3) +
                      " s of every " + FixedNumber(plan.IntervalSeconds, 1) + " s, all at once");
  }
  if (!plan.GroupBasis.empty()) {
    heading.push_back("kinds of core told apart by " + plan.GroupBasis);
  }
  const std::size_t footer = lastNotice.empty() ? 0 : 1;
  // At least one line, so that taking the footer's line off below cannot wrap around.
  const std::size_t height = static_cast<std::size_t>(std::max(screen.Height, 1));

  std::vector<GroupRows> groups(plan.Groups.size());
  for (std::size_t group = 0; group < groups.size(); ++group) {
    groups[group].Summary = GroupSummary(plan, interval, statistics, group);
    for (std::size_t slot = 0; slot < interval.Cpus.size(); ++slot) {
      if (plan.GroupOfCpu[slot] != group) {
        continue;
      }
      // The whole history counts, not just the part a sparkline has room for, and every CPU of the
      // group, whether or not it gets a row.
      const History& history = statistics.HistoryOf(slot);
      for (std::size_t i = 0; i < history.Size(); ++i) {
        if (const std::optional<double> value = history.At(i)) {
          groups[group].HistoryRange.Add(*value);
        }
      }
    }
  }
  // Captures by reference, so each call counts the rows as they stand after the latest folding.
  const auto linesNeeded = [&] {
    std::size_t lines = heading.size() + footer;
    for (const GroupRows& group : groups) {
      lines += 1 + group.Rows.size();
    }
    return lines;
  };
  for (std::size_t group = 0; group < groups.size(); ++group) {
    groups[group].Rows = RowsOf(plan, interval, group, 0);
  }
  // The check comes before each folding, so the finest step that fits is kept; whether the last
  // step was enough is seen after the loop.
  for (const double step : kFoldStepsMHz) {
    if (linesNeeded() <= height) {
      break;
    }
    for (std::size_t group = 0; group < groups.size(); ++group) {
      groups[group].Rows = RowsOf(plan, interval, group, step);
    }
  }
  if (linesNeeded() > height) {
    // The slowest and the fastest CPU of each group, beside its summary.
    for (std::size_t group = 0; group < groups.size(); ++group) {
      // Starts again from unshared rows, as a folded row holds a mean and not the clock of one
      // CPU.
      std::vector<Row> all = RowsOf(plan, interval, group, 0);
      std::vector<Row> kept;
      const auto withClock = [](const Row& row) { return row.ClockHz.has_value(); };
      const auto slower = [](const Row& a, const Row& b) { return *a.ClockHz < *b.ClockHz; };
      std::vector<Row> clocked;
      // The comparison reads ClockHz without a check, so rows lacking a clock have to be gone
      // before it runs.
      std::copy_if(all.begin(), all.end(), std::back_inserter(clocked), withClock);
      if (!clocked.empty()) {
        kept.push_back(*std::min_element(clocked.begin(), clocked.end(), slower));
        kept.back().Note = "slowest";
        if (clocked.size() > 1) {
          kept.push_back(*std::max_element(clocked.begin(), clocked.end(), slower));
          kept.back().Note = "fastest";
        }
      }
      groups[group].Rows = std::move(kept);
    }
  }

  std::vector<std::string> lines = heading;
  for (const GroupRows& group : groups) {
    lines.push_back(group.Summary);
    for (const Row& row : group.Rows) {
      lines.push_back(RowText(row, statistics.HistoryOf(row.Slot), group.HistoryRange, screen));
    }
  }
  // Cuts from the bottom, so the last groups go first while the heading and the notice's line
  // remain. With a height of 1 and a notice, the notice alone is left.
  if (lines.size() + footer > height) {
    lines.resize(height > footer ? height - footer : 0);
  }
  if (footer > 0 && height > 0) {
    lines.push_back(lastNotice);
  }
  // Last of all, so that headings, summaries and the notice are held to the width as well.
  for (std::string& line : lines) {
    line = Truncated(line, static_cast<std::size_t>(std::max(screen.Width, 0)));
  }
  return lines;
}

}  // namespace cli
