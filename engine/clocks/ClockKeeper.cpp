#include "engine/clocks/ClockKeeper.h"

#include <algorithm>
#include <chrono>
#include <optional>

#include "engine/base/MeasureFailure.h"
#include "engine/base/Units.h"
#include "engine/kernel/BootLog.h"
#include "engine/kernel/ClockFiles.h"
#include "engine/machine/Bracket.h"
#include "engine/machine/CounterOffset.h"

namespace engine {

namespace {

using namespace std::chrono_literals;

// The starting measurement's length, where no figure of the machine's can start the line, and
// the brackets at each of its ends, of which the narrowest counts: the process's first clock read
// is cold (the vDSO's code and data not yet cached), microseconds long on a loaded machine, and a
// microsecond off at one end is 5000 ppm of 200 us.
constexpr auto kShortMeasurement = 200us;
constexpr int kShortMeasurementBrackets = 5;
// How close a figure of the machine's is to CLOCK_MONOTONIC's rate: exact for the conversion the
// clock itself uses, but the kernel's frequency adjustments may move CLOCK_MONOTONIC from the
// hypervisor's scaling or the processor's declaration.
constexpr double kFigureUncertainty = 1e-6;
// While the library's thread re-anchors, the first re-anchoring after a start comes this soon.
constexpr std::int64_t kFirstIntervalNanoseconds = 1000000;

DisciplineSettings BackgroundSettings() {
  DisciplineSettings settings;
  settings.ExpiryIntervals = kBackgroundExpiryIntervals;
  settings.FirstIntervalNanoseconds = kFirstIntervalNanoseconds;
  return settings;
}

}  // namespace

const char* StartingRateSourceName(StartingRateOrigin origin) {
  switch (origin) {
    case StartingRateOrigin::KernelClockData:
      return "vdso";
    case StartingRateOrigin::Pvclock:
      return "pvclock";
    case StartingRateOrigin::Declared:
      return "cntfrq";
    case StartingRateOrigin::Measured:
      return "measured";
    case StartingRateOrigin::None:
      break;
  }
  return "";
}

ClockKeeper::ClockKeeper(Host& host, PublishedClock& line)
    : host_(host), discipline_(host, line, BackgroundSettings()) {}

// The best figure the machine gives at once: the kernel's own conversion of the counter for
// CLOCK_MONOTONIC (its clock data, under tsc and under kvm-clock with the hypervisor's record),
// the hypervisor's alone (a page already mapped), the processor's declaration, or else a short
// measurement. The perf page
// is read by the first re-anchoring instead: opening a perf event took up to 13 ms here, and the
// first now() must not wait for it.
double ClockKeeper::StartingRate() {
  if (discipline_.UsesKernelClock()) {
    if (const Readout<KernelClockReading> kernel = host_.KernelClock(); kernel.Value) {
      startingOrigin_ = StartingRateOrigin::KernelClockData;
      startingUncertainty_ = 0;
      return static_cast<double>(kernel.Value->RateHz);
    }
  }
  startingUncertainty_ = kFigureUncertainty;
  if (evidence_.Pvclock && evidence_.ClockSource == "kvm-clock") {
    startingOrigin_ = StartingRateOrigin::Pvclock;
    return static_cast<double>(PvclockRateHz(*evidence_.Pvclock));
  }
  if (const double declared = host_.DeclaredCounterHz(); declared > 0) {
    startingOrigin_ = StartingRateOrigin::Declared;
    return declared;
  }
  // A short measurement against CLOCK_MONOTONIC, each end a bracket: a counter read on one side
  // of the clock's only would count the clock read's own length into the span (100 ppm of 200 us
  // for 20 ns), an error the line would carry.
  const CounterBracket first =
      NarrowestBracket(host_, &Host::MonotonicNanoseconds, kShortMeasurementBrackets);
  const std::uint64_t startCounter = first.Middle();
  const std::int64_t start = first.Clock;
  std::int64_t now = start;
  while (now - start < std::chrono::nanoseconds(kShortMeasurement).count()) {
    now = host_.MonotonicNanoseconds();
  }
  const CounterBracket last =
      NarrowestBracket(host_, &Host::MonotonicNanoseconds, kShortMeasurementBrackets);
  const std::uint64_t endCounter = last.Middle();
  const std::int64_t end = last.Clock;
  startingOrigin_ = StartingRateOrigin::Measured;
  startingUncertainty_ = static_cast<double>(first.Width() + last.Width()) / 2 /
                         static_cast<double>(std::max<std::uint64_t>(endCounter - startCounter, 1));
  return static_cast<double>(endCounter - startCounter) / static_cast<double>(end - start) *
         kNanosecondsPerSecondReal;
}

void ClockKeeper::Decide() {
  const double rate = discipline_.LineRateHz();
  verdict_ = DecideVerdict(evidence_);
  verdict_.RateHz = verdict_.Trusted ? rate : 0;
  verdict_.StartingRateSource = StartingRateSourceName(startingOrigin_);
  verdict_.LastDriftNanoseconds = discipline_.LastDriftNanoseconds();
}

// Under kvm-clock, the hypervisor rewrites its page when it changes the counter's scaling (a move
// to another host, an update): the line follows at once instead of at the next re-anchoring.
void ClockKeeper::WatchPvclock(const PvclockTimeInfo* record) {
  discipline_.Watch(&record->Version, [record] {
    const Readout<PvclockScaling> scaling = ReadPvclockScaling(*record);
    return scaling.Value ? static_cast<double>(PvclockRateHz(*scaling.Value)) : 0.0;
  });
}

// The kernel's clock as the verdict needs it: its name, and under kvm-clock the hypervisor's page,
// which the line then watches.
void ClockKeeper::ReadKernelClock() {
  evidence_.ClockSource = ReadClockSource(host_);
  evidence_.Pvclock.reset();
  discipline_.Watch(nullptr, {});
  discipline_.WatchSource(host_.KernelClockModeWord());
  if (evidence_.Counter == CounterKind::TimeStampCounter && evidence_.ClockSource == "kvm-clock") {
    if (const PvclockTimeInfo* record = host_.PvclockRecord(); record != nullptr) {
      if (const Readout<PvclockScaling> page = ReadPvclockScaling(*record); page.Value) {
        evidence_.Pvclock = *page.Value;
      }
      WatchPvclock(record);
    }
  }
  // Only a counter the kernel's clock is computed from can be read through the kernel's data (the
  // counter itself under tsc, through the hypervisor's record, found above, under kvm-clock).
  discipline_.UseKernelClock(evidence_.Counter != CounterKind::None &&
                             host_.KernelClock().Value.has_value());
}

void ClockKeeper::Start() {
  evidence_ = ClockEvidence{};
  kernelFigureRead_ = false;
  evidence_.ClockSourcesListed = host_.Facts().ClockSourcesListed;
  evidence_.Counter = host_.Counter();
  if (evidence_.Counter == CounterKind::TimeStampCounter) {
    evidence_.InvariantCounter = ReadCpuDeclarations(host_).InvariantCounter;
  }
  if (evidence_.Counter != CounterKind::None) {
    ReadKernelClock();
  }
  started_ = true;
  Decide();
  if (!verdict_.Trusted) {
    discipline_.Fallback();
    return;
  }
  const double rate = StartingRate();
  if (startingOrigin_ != StartingRateOrigin::Measured) {
    evidence_.KernelHz = rate;  // the kernel's own conversion is what to agree with
  }
  evidence_.CounterHz = rate;
  discipline_.Start(rate, startingUncertainty_);
  Decide();
}

void ClockKeeper::RunPendingChecks(std::unique_lock<std::mutex>& lock) {
  if (!evidence_.Offsets) {
    lock.unlock();
    std::vector<CpuPairOffset> pairs;
    std::vector<std::string> uncompared;
    std::string cannotRun;
    const std::vector<int> cpus = host_.Affinity();
    for (std::size_t i = 1; i < cpus.size(); ++i) {
      try {
        pairs.push_back(
            CpuPairOffset{cpus[0], cpus[i],
                          MeasureOffsetBetween(host_, cpus[0], cpus[i], kVerdictOffsetRoundTrips)});
      } catch (const ThreadStartFailure& failure) {
        // No pair can be compared then: a limit of the process's, not a CPU gone away.
        cannotRun = failure.what();
        break;
      } catch (const MeasureFailure& failure) {
        uncompared.push_back(failure.what());
      }
    }
    lock.lock();
    cpusSeen_ = cpus;
    evidence_.Offsets = std::move(pairs);
    evidence_.UncomparedCpus = std::move(uncompared);
    evidence_.OffsetsCannotRun = std::move(cannotRun);
  }
  if (evidence_.KernelHz == 0 && !kernelFigureRead_) {
    // The kernel's own conversion where it publishes one (the perf page under tsc), else its
    // frequency figure. Whatever the lock keeps is copied before it is let go.
    const bool underTsc = evidence_.ClockSource == "tsc";
    lock.unlock();
    std::optional<long double> figure;
    if (underTsc) {
      if (const Readout<PerfTimeScaling> perf = host_.PerfPage(); perf.Value) {
        figure = PerfRateHz(*perf.Value);
      }
    }
    if (!figure) {
      if (const tscrate::ClockContext files = ReadClockFiles(host_);
          files.KernelFrequencyAvailable) {
        figure = files.KernelFrequencyHz;
      }
    }
    lock.lock();
    kernelFigureRead_ = true;
    if (figure) {
      evidence_.KernelHz = static_cast<double>(*figure);
    }
  }
  if (evidence_.MeasuredHz == 0 &&
      discipline_.MeasuredSpanNanoseconds() >= kRateCheckSpanNanoseconds) {
    evidence_.MeasuredHz = discipline_.MeasuredRateHz();
  }
  Decide();
  if (!verdict_.Trusted) {
    discipline_.Fallback();
  }
}

// The kernel switches its clock source when told to, and by itself when its watchdog finds the
// counter unstable. CLOCK_MONOTONIC then runs on the new source's conversion of the counter,
// whose rate differs a little from the old one's: the line starts afresh from where it is, and
// the rate is checked again against the new source's figure. Refused when the new source refuses
// the counter; the clocks then read clock_gettime, not below where the line stopped.
ClockKeeper::SourceChange ClockKeeper::FollowClockSource() {
  const std::string source = ReadClockSource(host_);
  if (source.empty() || source == evidence_.ClockSource) {
    return SourceChange::None;  // unchanged, or unreadable this once
  }
  ReadKernelClock();
  if (startingOrigin_ != StartingRateOrigin::Declared) {
    evidence_.KernelHz = 0;
    kernelFigureRead_ = false;
  }
  // The line goes on at the new source's own rate where the kernel gives it at once.
  double rate = discipline_.LineRateHz();
  double uncertainty = ClockDiscipline::kUnknownRateUncertainty;
  if (const Readout<KernelClockReading> kernel = host_.KernelClock();
      discipline_.UsesKernelClock() && kernel.Value) {
    rate = static_cast<double>(kernel.Value->RateHz);
    uncertainty = 0;
    evidence_.KernelHz = rate;
  } else if (evidence_.Pvclock) {
    rate = static_cast<double>(PvclockRateHz(*evidence_.Pvclock));
    uncertainty = kFigureUncertainty;
    evidence_.KernelHz = rate;
  }
  evidence_.MeasuredHz = 0;
  Decide();
  if (!verdict_.Trusted) {
    discipline_.Fallback();
    return SourceChange::Refused;
  }
  discipline_.Start(rate, uncertainty);
  Decide();
  return SourceChange::Restarted;
}

void ClockKeeper::Reanchor(std::unique_lock<std::mutex>& lock, bool withChecks) {
  if (!verdict_.Trusted || evidence_.Counter == CounterKind::None) {
    return;
  }
  // A line started afresh for a new clock source is its own re-anchoring.
  if (FollowClockSource() != SourceChange::None) {
    return;
  }
  discipline_.Reanchor();
  if (withChecks && verdict_.Complete && CpuCameOnline()) {
    evidence_.Offsets.reset();
    evidence_.UncomparedCpus.clear();
    Decide();
  }
  if (withChecks && !verdict_.Complete) {
    RunPendingChecks(lock);
  } else {
    verdict_.RateHz = discipline_.LineRateHz();
    verdict_.LastDriftNanoseconds = discipline_.LastDriftNanoseconds();
  }
}

// A CPU the thread may run on now that it could not at the last look: one that came online (or
// was allowed) since. Its counter may differ from the others' (a CPU brought up again can start
// with its own), so the offsets are compared again before the verdict is complete.
bool ClockKeeper::CpuCameOnline() {
  const std::vector<int> cpus = host_.Affinity();
  if (cpus.empty() || cpus == cpusSeen_) {
    return false;  // unreadable this once, or unchanged
  }
  const bool came = std::any_of(cpus.begin(), cpus.end(), [this](int cpu) {
    return std::find(cpusSeen_.begin(), cpusSeen_.end(), cpu) == cpusSeen_.end();
  });
  cpusSeen_ = cpus;
  return came;
}

void ClockKeeper::ExplainRefusal() {
  if (verdict_.Trusted || logSearched_) {
    return;
  }
  logSearched_ = true;
  if (const Readout<std::string> log = host_.KernelLog(); log.Value) {
    evidence_.UnstableMark = UnstableMarkIn(*log.Value);
    Decide();
  }
}

void ClockKeeper::ThreadCannotStart(const std::string& why) {
  if (!verdict_.Trusted) {
    return;
  }
  evidence_.OffsetsCannotRun = why;
  Decide();
  discipline_.Fallback();
}

void ClockKeeper::SetRefinement(tscrate::ClockRefinement refinement) {
  refinement_ = refinement;
  const bool background = refinement == tscrate::ClockRefinement::Background;
  discipline_.SetExpiryIntervals(background ? kBackgroundExpiryIntervals : 0);
  discipline_.SetFirstInterval(background ? kFirstIntervalNanoseconds : 0);
  if (started_ && verdict_.Trusted) {
    discipline_.Reanchor();  // publishes the line's new expiry
  }
}

}  // namespace engine
