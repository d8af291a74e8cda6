// The records of a watch: CSV and JSON Lines, one line per CPU per interval, flushed every
// interval so that a log of days is readable while it grows and the program's memory stays what
// it was at the start.

#include <nlohmann/json.hpp>
#include <ostream>

#include "cli/base/CheckWritten.h"
#include "cli/base/JsonText.h"
#include "cli/base/Rounding.h"
#include "cli/watch/RecordNumbers.h"
#include "cli/watch/WallTime.h"
#include "cli/watch/WatchReport.h"

namespace cli {

namespace {

// The Hz and share decimals apply to the CSV rows only; JsonLines puts those figures into its
// record unrounded. A share of 0.51237 is written as 0.5124 in CSV.
constexpr int kHzDecimals = 2;
constexpr int kShareDecimals = 4;
constexpr int kSecondsDecimals = 3;

// Keeps what both formats share: the plan, the walk over an interval's CPUs, the flush and the
// notices. A format supplies Write, which puts one CPU's record on out_ and ends its line.
class Records : public WatchReport {
 public:
  Records(std::ostream& out, std::ostream& errors) : out_(out), errors_(errors) {}

  void Begin(const WatchPlan& plan) override { plan_ = &plan; }

  void Interval(const WatchInterval& interval, const WatchStatistics&) override {
    // Formatted once per interval, so all its rows carry the same text and a reader can group them
    // by it.
    const std::string time = Rfc3339Time(interval.Wall);
    for (const CpuFigures& figures : interval.Cpus) {
      Write(time, interval.Seconds, figures, plan_->Groups[figures.Group].Key);
    }
    CheckWritten(out_);  // flushes
  }

  void Notice(const std::string& text) override {
    errors_ << "cpu-frequency-cli: " << text << '\n';
  }

  // The summary goes to errors, so that out holds nothing but records. The last check also covers
  // a watch that ended before any interval was written.
  void End(const WatchStatistics& statistics) override {
    WriteWatchSummary(errors_, *plan_, statistics);
    CheckWritten(out_);
  }

 protected:
  virtual void Write(const std::string& time, double seconds, const CpuFigures& figures,
                     const std::string& coreType) = 0;

  std::ostream& out_;

 private:
  std::ostream& errors_;
  const WatchPlan* plan_ = nullptr;
};

class CsvRecords : public Records {
 public:
  using Records::Records;

  // The base must still store the plan, which Interval reads for each row's core type. The
  // header's columns have to stay in the order in which Write puts out its fields.
  void Begin(const WatchPlan& plan) override {
    Records::Begin(plan);
    out_ << "time,seconds,cpu,core_type,source,state,clock_hz,clock_uncertainty_hz,busy_hz,"
            "busy_uncertainty_hz,busy_share,busy_share_uncertainty,interval_seconds\n";
  }

 private:
  void Write(const std::string& time, double seconds, const CpuFigures& figures,
             const std::string& coreType) override {
    // The keys are letters, digits and underscores: nothing in a row needs quoting.
    out_ << time << ',' << FixedNumber(seconds, kSecondsDecimals) << ',' << figures.Cpu << ','
         << coreType << ',' << tscrate::SourceKey(figures.Source) << ',' << StateKey(figures.State)
         << ',';
    WriteFigure(figures.Clock);
    WriteFigure(figures.Busy);
    if (figures.Share) {
      out_ << FixedNumber(figures.Share->Share, kShareDecimals) << ','
           << FixedNumber(figures.Share->Uncertainty, kShareDecimals) << ',';
    } else {
      out_ << ",,";
    }
    // The last field, so no comma follows it. Its six decimals resolve microseconds: 1.0002344 is
    // written as 1.000234.
    out_ << FixedNumber(figures.IntervalSeconds, kSecondsDecimals + 3) << '\n';
  }

  // Writes two fields, each with its comma: 3193590797.4012 Hz with an uncertainty of 12.5 gives
  // "3193590797.40,12.50,". A missing figure leaves both fields empty but keeps the commas, or the
  // columns after it would shift.
  void WriteFigure(const std::optional<tscrate::ClockFigure>& figure) {
    if (figure) {
      out_ << FixedNumber(figure->Hz, kHzDecimals) << ','
           << FixedNumber(figure->UncertaintyHz, kHzDecimals) << ',';
    } else {
      out_ << ",,";
    }
  }
};

class JsonLines : public Records {
 public:
  using Records::Records;

 private:
  void Write(const std::string& time, double seconds, const CpuFigures& figures,
             const std::string& coreType) override {
    // The ordered type keeps the keys as inserted, so the lines list them in the same sequence;
    // the plain json type would sort them by name.
    nlohmann::ordered_json record;
    record["time"] = time;
    record["seconds"] = ToDecimals(seconds, kSecondsDecimals);
    record["cpu"] = figures.Cpu;
    record["core_type"] = coreType;
    record["source"] = tscrate::SourceKey(figures.Source);
    record["state"] = StateKey(figures.State);
    // A figure the CPU lacks leaves its keys out altogether, where the CSV has empty fields, so a
    // reader must treat these keys as optional.
    if (figures.Clock) {
      record["clock_hz"] = figures.Clock->Hz;
      record["clock_uncertainty_hz"] = figures.Clock->UncertaintyHz;
    }
    if (figures.Busy) {
      record["busy_hz"] = figures.Busy->Hz;
      record["busy_uncertainty_hz"] = figures.Busy->UncertaintyHz;
    }
    if (figures.Share) {
      record["busy_share"] = figures.Share->Share;
      record["busy_share_uncertainty"] = figures.Share->Uncertainty;
    }
    record["interval_seconds"] = ToDecimals(figures.IntervalSeconds, kSecondsDecimals + 3);
    // JSON Lines needs each record on a single line; -1 is the indent that nlohmann's dump takes
    // to mean no line breaks.
    out_ << JsonText(record, -1) << '\n';
  }
};

}  // namespace

std::unique_ptr<WatchReport> CreateCsvRecords(std::ostream& out, std::ostream& errors) {
  return std::make_unique<CsvRecords>(out, errors);
}

std::unique_ptr<WatchReport> CreateJsonLines(std::ostream& out, std::ostream& errors) {
  return std::make_unique<JsonLines>(out, errors);
}

}  // namespace cli
