// The watch's metrics for the fleet's node exporter: the OpenMetrics text, written whole over the
// file every interval (AtomicFile.h), so that a scrape reads one interval's figures, never parts
// of two. A gauge per CPU, labelled with the CPU, its kind of core and its source.

#include <charconv>
#include <ostream>

#include "cli/output/AtomicFile.h"
#include "cli/watch/WatchReport.h"
#include "platform/Errors.h"

namespace cli {

namespace {

// Without a precision, to_chars gives the shortest text that reads back as the same double, with a
// point as the decimal sign whatever the locale. 64 characters are more than that form needs; NaN
// stands in if the conversion fails all the same.
std::string Value(double value) {
  char buffer[64];
  const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
  return error == std::errc() ? std::string(buffer, end) : std::string("NaN");
}

struct Family {
  const char* Name;
  const char* Unit;
  const char* Help;
};

constexpr Family kClock{"cpu_frequency_core_clock_hertz", "hertz",
                        "The CPU's clock over the last interval: its effective clock where its "
                        "source counts cycles, else the system's figure or the active estimate."};
constexpr Family kClockUncertainty{"cpu_frequency_core_clock_uncertainty_hertz", "hertz",
                                   "The bound on the error of the CPU's clock."};
constexpr Family kBusy{"cpu_frequency_core_busy_clock_hertz", "hertz",
                       "APERF over MPERF times the counter's rate: the clock while the core ran."};
constexpr Family kShare{"cpu_frequency_core_busy_ratio", "ratio",
                        "MPERF over the counter: the part of the interval the core ran."};

// Builds the whole text in memory, then replaces the file with it. The families are the outer loop
// and the CPUs the inner one, because OpenMetrics wants all the samples of a family together under
// its header.
class MetricsFile : public WatchReport {
 public:
  MetricsFile(std::string path, std::ostream& errors) : path_(std::move(path)), errors_(errors) {}

  // Only the address is kept, so the plan must outlive the report's use, and Begin must come
  // before Interval and End, which read through it.
  void Begin(const WatchPlan& plan) override { plan_ = &plan; }

  void Interval(const WatchInterval& interval, const WatchStatistics&) override {
    text_.clear();  // its capacity stays: the same size every interval
    WriteFamily(interval, kClock, [](const CpuFigures& figures) -> std::optional<double> {
      return figures.Clock ? std::optional<double>(figures.Clock->Hz) : std::nullopt;
    });
    WriteFamily(
        interval, kClockUncertainty, [](const CpuFigures& figures) -> std::optional<double> {
          return figures.Clock ? std::optional<double>(figures.Clock->UncertaintyHz) : std::nullopt;
        });
    WriteFamily(interval, kBusy, [](const CpuFigures& figures) -> std::optional<double> {
      return figures.Busy ? std::optional<double>(figures.Busy->Hz) : std::nullopt;
    });
    WriteFamily(interval, kShare, [](const CpuFigures& figures) -> std::optional<double> {
      return figures.Share ? std::optional<double>(figures.Share->Share) : std::nullopt;
    });
    // OpenMetrics requires this closing line; it lets a reader tell a complete text from one cut
    // short.
    text_ += "# EOF\n";
    // A failed write is not skipped until the next interval: it leaves Interval as an exception
    // carrying the failure's text.
    if (const std::optional<std::string> failure = WriteFileAtomically(path_, text_)) {
      throw platform::Error(*failure);
    }
  }

  void Notice(const std::string& text) override {
    errors_ << "cpu-frequency-cli: " << text << '\n';
  }

  // The summary goes to errors and the file is not touched, so the last interval's metrics stay in
  // it after the watch ends.
  void End(const WatchStatistics& statistics) override {
    WriteWatchSummary(errors_, *plan_, statistics);
  }

 private:
  // pick returns a CPU's figure or nothing. A CPU without the figure gets no sample, since a 0
  // would read as a measured value.
  template <typename Pick>
  void WriteFamily(const WatchInterval& interval, const Family& family, Pick pick) {
    bool any = false;
    for (const CpuFigures& figures : interval.Cpus) {
      const std::optional<double> value = pick(figures);
      if (!value) {
        continue;
      }
      // The header waits for the first value, so a family that no CPU has a figure for leaves no
      // trace. If CPU 0 has none and CPU 1 has one, the header is written at CPU 1, followed by
      // its sample.
      if (!any) {
        text_ += std::string("# TYPE ") + family.Name + " gauge\n# UNIT " + family.Name + " " +
                 family.Unit + "\n# HELP " + family.Name + " " + family.Help + "\n";
        any = true;
      }
      // The keys are letters, digits and underscores: nothing to escape.
      text_ += std::string(family.Name) + "{cpu=\"" + std::to_string(figures.Cpu) +
               "\",core_type=\"" + plan_->Groups[figures.Group].Key + "\",source=\"" +
               tscrate::SourceKey(figures.Source) + "\"} " + Value(*value) + "\n";
    }
  }

  std::string path_;
  std::ostream& errors_;
  const WatchPlan* plan_ = nullptr;
  std::string text_;
};

}  // namespace

std::unique_ptr<WatchReport> CreateMetricsFile(const std::string& path, std::ostream& errors) {
  return std::make_unique<MetricsFile>(path, errors);
}

}  // namespace cli
