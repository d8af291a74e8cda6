#pragma once
// The verdict on the library's clocks as --clock reports it: read again and again until every
// check behind it has run, which takes the library's thread about a second from the clocks'
// start, or until the command has waited long enough.

#include <chrono>
#include <cstdint>
#include <functional>
#include <thread>
#include <vector>

#include "tscrate/Clock.h"

namespace cli {

// Between two reads of the verdict: short beside the second its checks take, long beside a read.
inline constexpr std::chrono::milliseconds kVerdictReadInterval{25};
// The longest wait for a complete verdict. The checks take about a second on a quiet machine;
// five times that means the machine is too busy for the library's thread, and the verdict as it
// stands says more than a longer wait would.
inline constexpr std::chrono::seconds kLongestVerdictWait{5};
// What the wait usually comes to, for the time left on the progress line.
inline constexpr std::chrono::seconds kTypicalVerdictWait{1};

// One look at the clocks during the wait: libtscrate's steady_clock less CLOCK_MONOTONIC
// (std::chrono::steady_clock on Linux), read just before and just after it, at the middle of the
// two. Their distance, the bracket, is as far as the drift can be off.
struct ClockDriftSample {
  std::chrono::nanoseconds At{0};  // the bracket's middle; from the first sample once waited
  std::int64_t DriftNanoseconds = 0;
  std::int64_t BracketNanoseconds = 0;
};

// The look above, on the machine.
ClockDriftSample SampleClockDrift();

// How the verdict is read and how the command waits between reads: the library's call and a
// sleep of the thread in the program; scripts in tests.
struct VerdictReader {
  std::function<tscrate::ClockVerdict()> Read = tscrate::ReadClockVerdict;
  std::function<void(std::chrono::milliseconds)> Pause = [](std::chrono::milliseconds wait) {
    std::this_thread::sleep_for(wait);
  };
  std::function<ClockDriftSample()> Sample = SampleClockDrift;
};

// The verdict, read at once (which starts the clocks when nothing has) and then every
// kVerdictReadInterval until it is Complete; after pauses adding up to kLongestVerdictWait, the
// verdict as it stands, not Complete. Throws only what reader's calls throw (the library's never).
// With drift, the clocks' drift sampled after each read, the samples' times from the first.
tscrate::ClockVerdict AwaitCompleteVerdict(const VerdictReader& reader = {},
                                           std::vector<ClockDriftSample>* drift = nullptr);

}  // namespace cli
