// The watch on this machine: libtscrate's sampler, its active estimate and the system's clocks
// behind WatchMachine, and the report the options and the output ask for.

#include <ostream>
#include <thread>

#include "cli/base/CallResults.h"
#include "cli/output/InterruptCleanup.h"
#include "cli/watch/RecordNumbers.h"
#include "cli/watch/Watch.h"
#include "platform/Errors.h"
#include "platform/NumberText.h"

namespace cli {

namespace {

constexpr const char* kProgramName = "cpu-frequency-cli";
// The counter's rate turns its cycles into seconds for the busy clock and the active estimate:
// a quarter of a second's measurement gives it to about a part in a million, far finer than the
// core clocks' own spread.
constexpr std::chrono::milliseconds kRateWait{250};

std::unique_ptr<WatchReport> ReportFor(const Options& options, std::ostream& out,
                                       std::ostream& errors) {
  switch (options.Format) {
    case OutputFormat::Csv:
      return CreateCsvRecords(out, errors);
    case OutputFormat::Jsonl:
      return CreateJsonLines(out, errors);
    case OutputFormat::OpenMetrics:
      return CreateMetricsFile(options.OutputPath, errors);
    case OutputFormat::Text:
    case OutputFormat::Json:
      break;
  }
  if (std::unique_ptr<WatchReport> table = CreateLiveTable(out, errors)) {
    return table;
  }
  return CreatePrintedTable(out, errors);
}

// "0-3, 8": the CPUs the active estimate runs on, for the sentence that says so.
std::string CpuList(const std::vector<int>& cpus) {
  std::string text;
  for (std::size_t i = 0; i < cpus.size();) {
    std::size_t j = i;
    while (j + 1 < cpus.size() && cpus[j + 1] == cpus[j] + 1) {
      ++j;
    }
    text += (text.empty() ? "" : ", ") + std::to_string(cpus[i]) +
            (j > i ? " to " + std::to_string(cpus[j]) : "");
    i = j + 1;
  }
  return text;
}

}  // namespace

int RunWatch(const Options& options, std::ostream& out, std::ostream& errors) {
  // Ctrl-C ends the watch with its summary, not the process in the middle of a line.
  StopOnInterrupt();
  const tscrate::RateResult rate = tscrate::MeasureRate(kRateWait);
  if (!rate) {
    errors << kProgramName << ": the counter's rate, which the watch needs, cannot be measured: "
           << FailureText(rate) << '\n';
    return 1;
  }
  tscrate::CoreClockSettings settings;
  settings.CounterHz = rate.Value.Hz;
  settings.CounterUncertaintyHz = rate.Value.UncertaintyHz;
  tscrate::CoreClockSamplerResult started = tscrate::CoreClockSampler::Start(settings);
  if (!started) {
    errors << kProgramName << ": the CPUs' clocks cannot be watched: " << FailureText(started)
           << '\n';
    return 1;
  }
  tscrate::CoreClockSampler& sampler = started.Value;
  WatchPlan plan = PlanFor(sampler.Cpus(), tscrate::ReadCoreTypes());
  plan.IntervalSeconds = static_cast<double>(options.IntervalSeconds);
  plan.Count = options.Count;
  plan.CounterHz = rate.Value.Hz;
  plan.ActiveLength = ActiveLengthFor(options.IntervalSeconds);

  // Said before the table takes the screen, so that they are there when it gives it back.
  for (const tscrate::CoreClockNotice& notice : sampler.TakeNotices()) {
    errors << kProgramName << ": " << notice.Text << '\n';
  }
  std::vector<int> active;
  for (const int cpu : plan.Cpus) {
    if (sampler.SourceOf(cpu) == tscrate::CoreClockSource::Active) {
      active.push_back(cpu);
    }
  }
  if (!active.empty()) {
    errors << kProgramName << ": the active estimate runs on "
           << (active.size() == 1 ? "CPU " : "CPUs ") << CpuList(active)
           << ", on all of them at once, every interval: it loads each fully for "
           << FixedNumber(static_cast<double>(plan.ActiveLength.count()) * 1e-9, 3)
           << " s of every " << FixedNumber(plan.IntervalSeconds, 3) << " s\n";
  }

  WatchMachine machine;
  machine.Sample = [&sampler](std::vector<tscrate::CoreClockReading>& readings) {
    return sampler.Sample(readings);
  };
  machine.TakeNotices = [&sampler] { return sampler.TakeNotices(); };
  machine.Estimate = tscrate::EstimateCoreClockOn;
  machine.Now = [] { return std::chrono::steady_clock::now(); };
  machine.WallNow = [] { return std::chrono::system_clock::now(); };
  machine.Sleep = [](std::chrono::nanoseconds wait) { std::this_thread::sleep_for(wait); };
  machine.StopAsked = StopAsked;

  std::unique_ptr<WatchReport> report = ReportFor(options, out, errors);
  try {
    return WatchCoreClocks(plan, machine, *report);
  } catch (const platform::Error& error) {
    report.reset();  // gives the terminal back before saying why
    errors << kProgramName << ": " << platform::ErrorReportText(error.what()) << '\n';
    return 1;
  }
}

}  // namespace cli
