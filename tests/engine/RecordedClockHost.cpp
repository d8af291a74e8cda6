#include "tests/engine/RecordedClockHost.h"

#include <algorithm>
#include <cmath>
#include <sstream>
#include <stdexcept>

namespace testing_support {

namespace {

// The clock-mode words of the kernel's clock data for the two sources.
constexpr std::uint32_t kTscMode = 1;
constexpr std::uint32_t kPvclockMode = 2;
// CLOCK_REALTIME and CLOCK_BOOTTIME keep a fixed distance from CLOCK_MONOTONIC here.
constexpr std::int64_t kRealtimeMinusMonotonic = 1700000000LL * 1000000000LL;

}  // namespace

RecordedClockHost::RecordedClockHost(const std::string& recording) {
  std::istringstream lines(recording);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.empty() || line[0] == '#') {
      continue;
    }
    std::istringstream fields(line);
    double milliseconds = 0;
    std::uint64_t before = 0;
    std::uint64_t after = 0;
    std::int64_t monotonic = 0;
    std::int64_t raw = 0;
    std::string source;
    if (!(fields >> milliseconds >> before >> monotonic >> after >> raw >> source) ||
        after < before) {
      throw std::runtime_error("not a sample of the recording: " + line);
    }
    const auto known = std::find(sources_.begin(), sources_.end(), source);
    const int index = static_cast<int>(known - sources_.begin());
    if (known == sources_.end()) {
      sources_.push_back(source);
    }
    if (!samples_.empty() && samples_.back().Source != index) {
      switches_.push_back(Switch{samples_.back().Counter, source});
    }
    samples_.push_back(Sample{before + (after - before) / 2, monotonic, index});
  }
  std::size_t first = 0;
  for (std::size_t i = 1; i <= samples_.size(); ++i) {
    if (i == samples_.size() || samples_[i].Source != samples_[first].Source) {
      if (i - first < 2) {
        throw std::runtime_error("a recording needs two samples on each source");
      }
      Fit(first, i);
      first = i;
    }
  }
  cyclesPerNanosecond_ = 1 / segments_.front().NanosecondsPerCycle;
  DeclareInvariantCounter();
  DeclareHypervisor();
  SetAvailableClockSources("tsc kvm-clock hpet acpi_pm");
  // The hypervisor's record: 2^32 * 1e9 / 2.6e9, the recorded guest's kvm-clock scaling.
  pvclock_.Version = 2;
  pvclock_.TscToSystemMul = 1651910498u;
  pvclock_.TscShift = 0;
  pvclock_.Flags = engine::kPvclockTscStableBit;
  PvclockRecordAnswer = &pvclock_;
  FollowRecordedSource();
}

// Least squares over the samples [first, end).
void RecordedClockHost::Fit(std::size_t first, std::size_t end) {
  Segment segment;
  segment.FirstCounter = samples_[first].Counter;
  segment.LastCounter = samples_[end - 1].Counter;
  segment.Source = samples_[first].Source;
  long double sumX = 0;
  long double sumY = 0;
  const auto n = static_cast<long double>(end - first);
  for (std::size_t i = first; i < end; ++i) {
    sumX += static_cast<long double>(samples_[i].Counter - segment.FirstCounter);
    sumY += static_cast<long double>(samples_[i].Monotonic - samples_[first].Monotonic);
  }
  long double sxx = 0;
  long double sxy = 0;
  for (std::size_t i = first; i < end; ++i) {
    const long double x =
        static_cast<long double>(samples_[i].Counter - segment.FirstCounter) - sumX / n;
    const long double y =
        static_cast<long double>(samples_[i].Monotonic - samples_[first].Monotonic) - sumY / n;
    sxx += x * x;
    sxy += x * y;
  }
  segment.NanosecondsPerCycle = sxy / sxx;
  segment.MonotonicAtFirst = static_cast<long double>(samples_[first].Monotonic) + sumY / n -
                             segment.NanosecondsPerCycle * sumX / n;
  segments_.push_back(segment);
}

std::size_t RecordedClockHost::SegmentOf(std::uint64_t counter) const {
  for (std::size_t i = 0; i < segments_.size(); ++i) {
    if (counter <= segments_[i].LastCounter) {
      return i;
    }
  }
  return segments_.size() - 1;
}

std::int64_t RecordedClockHost::MonotonicAt(std::uint64_t counter) const {
  const std::size_t index = SegmentOf(counter);
  const Segment& segment = segments_[index];
  long double monotonic = segment.At(counter);
  if (index > 0 && counter < segment.FirstCounter) {
    // Across the switch, from where the last source's line left off.
    const Segment& before = segments_[index - 1];
    const long double from = before.At(before.LastCounter);
    const long double to = segment.At(segment.FirstCounter);
    monotonic =
        from + (to - from) * (static_cast<long double>(counter - before.LastCounter) /
                              static_cast<long double>(segment.FirstCounter - before.LastCounter));
  }
  return static_cast<std::int64_t>(std::floor(monotonic));
}

const std::string& RecordedClockHost::SourceAt(std::uint64_t counter) const {
  const Segment& segment = segments_[SegmentOf(counter)];
  // Between two segments the switch has not yet happened until the new source's first sample.
  const int source = counter < segment.FirstCounter && SegmentOf(counter) > 0
                         ? segments_[SegmentOf(counter) - 1].Source
                         : segment.Source;
  return sources_[static_cast<std::size_t>(source)];
}

std::uint64_t RecordedClockHost::CounterNow() const {
  return FirstCounter() + static_cast<std::uint64_t>(std::llround(
                              static_cast<long double>(NowNanoseconds) * cyclesPerNanosecond_));
}

void RecordedClockHost::Wait(std::int64_t nanoseconds) {
  NowNanoseconds += nanoseconds;
  StandStill();
  FollowRecordedSource();
}

void RecordedClockHost::Throttle(std::int64_t run, std::int64_t period) {
  throttleRun_ = run;
  throttlePeriod_ = period;
}

void RecordedClockHost::StopAtRandom(std::uint64_t oneIn, std::int64_t shortest,
                                     std::int64_t longest) {
  stopOneIn_ = oneIn;
  stopShortest_ = shortest;
  stopLongest_ = longest;
}

// Another xorshift than the reads' costs, so that stops leave those costs as they were.
std::uint64_t RecordedClockHost::NextStopDraw() {
  stopState_ ^= stopState_ << 13;
  stopState_ ^= stopState_ >> 7;
  stopState_ ^= stopState_ << 17;
  return stopState_;
}

void RecordedClockHost::StandStill() {
  if (throttlePeriod_ > 0 && NowNanoseconds % throttlePeriod_ >= throttleRun_) {
    NowNanoseconds += throttlePeriod_ - NowNanoseconds % throttlePeriod_;
    ++stops_;
  }
  if (stopOneIn_ > 0 && NextStopDraw() % stopOneIn_ == 0) {
    NowNanoseconds +=
        stopShortest_ +
        static_cast<std::int64_t>(NextStopDraw() %
                                  static_cast<std::uint64_t>(stopLongest_ - stopShortest_ + 1));
    ++stops_;
  }
}

// A fixed sequence of costs (xorshift), the same in every run.
std::int64_t RecordedClockHost::NextReadCost(std::int64_t shortest, std::int64_t longest) {
  costState_ ^= costState_ << 13;
  costState_ ^= costState_ >> 7;
  costState_ ^= costState_ << 17;
  return shortest +
         static_cast<std::int64_t>(costState_ % static_cast<std::uint64_t>(longest - shortest + 1));
}

// The kernel's files and clock data say the source the recording was on at this moment.
void RecordedClockHost::FollowRecordedSource() {
  const std::string& source = SourceAt(CounterNow());
  SetClockSource(source);
  modeWord_ = source == "tsc" ? kTscMode : kPvclockMode;
}

std::uint64_t RecordedClockHost::ReadFencedCounter() {
  const std::uint64_t reading = CounterNow();
  Wait(NextReadCost(4, 16));
  return reading;
}

// The clock read takes its value somewhere inside its own length, as a real one does.
std::int64_t RecordedClockHost::MonotonicNanoseconds() {
  const std::int64_t cost = NextReadCost(15, 35);
  const std::int64_t takenAfter = NextReadCost(0, cost);
  NowNanoseconds += takenAfter;
  const std::int64_t reading = MonotonicAt(CounterNow());
  Wait(cost - takenAfter);
  return reading;
}

std::int64_t RecordedClockHost::RealtimeNanoseconds() {
  return MonotonicNanoseconds() + kRealtimeMinusMonotonic;
}

std::int64_t RecordedClockHost::BoottimeNanoseconds() {
  return MonotonicNanoseconds();
}

engine::Readout<engine::KernelClockReading> RecordedClockHost::KernelClock() {
  const std::uint64_t counter = ReadFencedCounter();
  if (SourceAt(counter) != "tsc") {
    return engine::Readout<engine::KernelClockReading>::Missing(
        "CLOCK_MONOTONIC is not the kernel's conversion of this counter here");
  }
  const long double rateHz = 1e9L / segments_[SegmentOf(counter)].NanosecondsPerCycle;
  return engine::Readout<engine::KernelClockReading>::Of(
      engine::KernelClockReading{counter, MonotonicAt(counter), rateHz});
}

const std::string& RecordedTscKvmClockSwitch() {
  static const std::string recording =
#include "RecordedTscKvmClockSwitch.inc"
      ;
  return recording;
}

}  // namespace testing_support
