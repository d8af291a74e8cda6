#pragma once
// The watch's table as lines of text, for a screen of the size given: a heading, then each group
// of CPUs with its summary row and a row per CPU (its clock, the busy clock and share where the
// source counts them, its source and a sparkline of its last intervals). Where the CPUs do not
// fit, CPUs whose figures agree share a row, at a coarser step each time; where even that does
// not fit, each group shows its summary and its slowest and fastest CPU. No line is wider than
// the screen, and there are never more lines than it has.

#include <string>
#include <vector>

#include "cli/watch/WatchFigures.h"
#include "cli/watch/WatchStatistics.h"

namespace cli {

struct TableScreen {
  int Width = 80;
  int Height = 24;
  bool Utf8 = true;  // the sparkline in block characters; else in ASCII
};

std::vector<std::string> TableLines(const WatchPlan& plan, const WatchInterval& interval,
                                    const WatchStatistics& statistics, const TableScreen& screen,
                                    const std::string& lastNotice = "");

// The columns of a number of characters on the screen: UTF-8's lead bytes.
std::size_t ScreenWidth(const std::string& line);

}  // namespace cli
