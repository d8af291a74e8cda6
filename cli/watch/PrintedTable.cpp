// The table printed whole every interval, one after the other: for a pipe or a file asked for
// text, and for Windows' console, where the table is not redrawn in place.

#include <ostream>

#include "cli/base/CheckWritten.h"
#include "cli/watch/TableLayout.h"
#include "cli/watch/WatchReport.h"

namespace cli {

namespace {

// Wide enough for every column and a sparkline, and tall enough that no CPU is folded for want
// of lines: the printed table has no screen to fit.
constexpr int kPrintedWidth = 120;
constexpr int kPrintedHeight = 100000;

class PrintedTable : public WatchReport {
 public:
  PrintedTable(std::ostream& out, std::ostream& errors) : out_(out), errors_(errors) {}

  void Begin(const WatchPlan& plan) override { plan_ = &plan; }

  void Interval(const WatchInterval& interval, const WatchStatistics& statistics) override {
    const TableScreen screen{kPrintedWidth, kPrintedHeight, false};
    if (interval.Index > 0) {
      out_ << '\n';
    }
    for (const std::string& line : TableLines(*plan_, interval, statistics, screen)) {
      out_ << line << '\n';
    }
    CheckWritten(out_);
  }

  void Notice(const std::string& text) override {
    errors_ << "cpu-frequency-cli: " << text << '\n';
  }

  void End(const WatchStatistics& statistics) override {
    out_ << '\n';
    WriteWatchSummary(out_, *plan_, statistics);
    CheckWritten(out_);
  }

 private:
  std::ostream& out_;
  std::ostream& errors_;
  const WatchPlan* plan_ = nullptr;
};

}  // namespace

std::unique_ptr<WatchReport> CreatePrintedTable(std::ostream& out, std::ostream& errors) {
  return std::make_unique<PrintedTable>(out, errors);
}

}  // namespace cli
