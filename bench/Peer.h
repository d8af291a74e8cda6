#pragma once
// The counter-rate estimate of a widely used library, measured beside ours: abseil's
// NominalCPUFrequency(), the rate its cycle clock is converted with. Without a tsc_freq_khz
// file from the kernel (which only some kernels export) it measures: the counter across a sleep
// of 1 ms, then of 2 ms, 4 ms, ... until two measurements agree within 1 %; at each end the
// counter is read between two clock reads, ten times, and the narrowest pair's first clock read
// is taken. It measures once per process and keeps the figure, so each run here asks it in a
// fresh child process.

#include <optional>
#include <string>

namespace bench {

// The library's name, or empty when the benchmark was built without it.
std::string PeerName();

struct PeerEstimate {
  long double Hz = 0;
  double Seconds = 0;  // the library call's own time, without starting the process
};

// One estimate, or nothing when the library is missing or the child failed.
std::optional<PeerEstimate> PeerEstimateHz();

}  // namespace bench
