#pragma once
// A machine that replays a recording of a real one: CLOCK_MONOTONIC against the time-stamp
// counter, with the kernel's clock source as it was switched while recording. The counter runs at
// the recording's own average rate; the clock at a counter value is the recording's: on each
// source the straight line fitted to its samples (they lie within a nanosecond of it), and across
// a switch the straight line from the last sample on one to the first on the next, so the replay
// takes the kernel's steps and its rates on either side of a switch as the recording shows them.
// Each read takes a few nanoseconds, drawn from a fixed sequence, so that where a clock read falls
// inside a bracket of counter reads varies as it does on a real machine. Under tsc the kernel's
// clock data gives the recorded line exactly; under kvm-clock it converts no counter, and the
// hypervisor's page gives its scaling. The process can be kept from running now and then, as a CPU
// quota or SIGSTOP and SIGCONT keep it: the time jumps on after a read has taken its value.

#include <cstdint>
#include <string>
#include <vector>

#include "tests/engine/ScriptedHost.h"

namespace testing_support {

class RecordedClockHost : public ScriptedHost {
 public:
  // The recording as text: lines of "t_ms counter_before monotonic_ns counter_after
  // monotonic_raw_ns clock_source", tab-separated, '#' lines left out.
  explicit RecordedClockHost(const std::string& recording);

  struct Switch {
    // The last sample on the old source: the kernel stopped every CPU for the switch between it
    // and the first on the new.
    std::uint64_t Counter = 0;
    std::string Source;  // the new one
  };
  const std::vector<Switch>& Switches() const { return switches_; }
  std::uint64_t FirstCounter() const { return segments_.front().FirstCounter; }
  std::uint64_t LastCounter() const { return segments_.back().LastCounter; }
  // The recording's CLOCK_MONOTONIC at a counter value, and its clock source there.
  std::int64_t MonotonicAt(std::uint64_t counter) const;
  const std::string& SourceAt(std::uint64_t counter) const;
  // The counter now; the simulated time moves on by nanoseconds, and then by a stop when one
  // falls there.
  std::uint64_t CounterNow() const;
  void Wait(std::int64_t nanoseconds);

  // A CPU quota: of every period the process runs the first run nanoseconds and stands still for
  // the rest, as the scheduler throttles it.
  void Throttle(std::int64_t run, std::int64_t period);
  // Stops at random, as SIGSTOP and SIGCONT give: each time the time moves on, with odds of one in
  // oneIn (from a fixed sequence of its own), the process stands still for a time drawn from
  // [shortest, longest]. oneIn 0: never.
  void StopAtRandom(std::uint64_t oneIn, std::int64_t shortest, std::int64_t longest);
  // How many times the process stood still, either way.
  int Stops() const { return stops_; }

  std::uint64_t ReadFencedCounter() override;
  std::int64_t MonotonicNanoseconds() override;
  std::int64_t RealtimeNanoseconds() override;
  std::int64_t BoottimeNanoseconds() override;
  engine::Readout<engine::KernelClockReading> KernelClock() override;
  const std::uint32_t* KernelClockModeWord() override { return &modeWord_; }

 private:
  struct Sample {
    std::uint64_t Counter = 0;  // the bracket's middle
    std::int64_t Monotonic = 0;
    int Source = 0;  // index into sources_
  };
  // The samples on one source between two switches, and the line fitted to them.
  struct Segment {
    std::uint64_t FirstCounter = 0;
    std::uint64_t LastCounter = 0;
    int Source = 0;
    long double NanosecondsPerCycle = 0;
    long double MonotonicAtFirst = 0;
    long double At(std::uint64_t counter) const {
      return MonotonicAtFirst + NanosecondsPerCycle * (static_cast<long double>(counter) -
                                                       static_cast<long double>(FirstCounter));
    }
  };
  void Fit(std::size_t first, std::size_t end);
  // The segment the counter value lies in or, between two, the one after it.
  std::size_t SegmentOf(std::uint64_t counter) const;
  std::int64_t NextReadCost(std::int64_t shortest, std::int64_t longest);
  std::uint64_t NextStopDraw();
  void StandStill();
  void FollowRecordedSource();

  std::vector<Sample> samples_;
  std::vector<Segment> segments_;
  std::vector<std::string> sources_;
  std::vector<Switch> switches_;
  long double cyclesPerNanosecond_ = 0;
  std::uint32_t modeWord_ = 0;
  std::uint64_t costState_ = 88172645463325252ULL;
  std::int64_t throttleRun_ = 0;
  std::int64_t throttlePeriod_ = 0;
  std::uint64_t stopOneIn_ = 0;
  std::int64_t stopShortest_ = 0;
  std::int64_t stopLongest_ = 0;
  std::uint64_t stopState_ = 2463534242ULL;
  int stops_ = 0;
  engine::PvclockTimeInfo pvclock_{};
};

// The recording of tsc switched to kvm-clock and back on an Intel Xeon KVM guest.
const std::string& RecordedTscKvmClockSwitch();

}  // namespace testing_support
