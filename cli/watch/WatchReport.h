#pragma once
// What a watch tells its report, interval after interval; the report is chosen once by the
// format: the live table on a terminal, the same table printed interval after interval elsewhere,
// CSV or JSON Lines records, or the metrics file rewritten whole. The watch never asks which.

#include <iosfwd>
#include <memory>
#include <string>

#include "cli/options/Options.h"
#include "cli/watch/WatchFigures.h"
#include "cli/watch/WatchStatistics.h"

namespace cli {

class WatchReport {
 public:
  virtual ~WatchReport() = default;

  virtual void Begin(const WatchPlan& plan) = 0;
  // One interval, and what the watch kept so far (this interval included). Throws platform::Error
  // when anything written was lost.
  virtual void Interval(const WatchInterval& interval, const WatchStatistics& statistics) = 0;
  // A source refused or given up, or an active estimate that failed: said once.
  virtual void Notice(const std::string& text) = 0;
  // Between intervals, often: the live table follows a resize of the terminal here.
  virtual void Idle() {}
  // The watch is over (its count done, or stopped): the summary, min, mean and max of every CPU
  // and every group.
  virtual void End(const WatchStatistics& statistics) = 0;
};

// The summary at a watch's end, in MHz: a row per group and per CPU.
void WriteWatchSummary(std::ostream& out, const WatchPlan& plan, const WatchStatistics& statistics);

// The records, to out, flushed every interval: a CSV header and one row per CPU per interval, or
// one JSON object per CPU per interval. Notices and the summary go to errors.
std::unique_ptr<WatchReport> CreateCsvRecords(std::ostream& out, std::ostream& errors);
std::unique_ptr<WatchReport> CreateJsonLines(std::ostream& out, std::ostream& errors);
// The OpenMetrics text, written whole over path every interval.
std::unique_ptr<WatchReport> CreateMetricsFile(const std::string& path, std::ostream& errors);
// The table printed whole every interval, one after the other, for a stream that is not a
// terminal (or a console where the live table is not drawn).
std::unique_ptr<WatchReport> CreatePrintedTable(std::ostream& out, std::ostream& errors);
// The live table, drawn in place on the terminal of standard output; nullptr where out is not
// standard output on a terminal, or where the table cannot be drawn (Windows, or no terminal
// description).
std::unique_ptr<WatchReport> CreateLiveTable(std::ostream& out, std::ostream& errors);

}  // namespace cli
