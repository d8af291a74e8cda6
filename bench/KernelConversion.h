#pragma once
// The benchmark's reference: the counter rate the kernel's clock itself is built on, the
// conversion factors the kernel publishes to user space (the hypervisor's clock page under
// kvm-clock, the perf_event page under tsc). CLOCK_MONOTONIC_RAW advances at exactly this rate
// against the counter, so a measurement of the counter against that clock should find it to
// within its own error. It is read through libtscrate's public ReadRateSources(), the source
// marked ClockScaling.

#include <optional>
#include <string>

namespace bench {

struct KernelConversion {
  std::optional<long double> CounterHz;
  std::string Source;  // where it came from, or why it could not be read
};

KernelConversion ReadKernelConversion();

}  // namespace bench
