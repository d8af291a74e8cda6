#pragma once
// The benchmark's reference: the counter rate the kernel's clock itself is built on, read from
// the conversion factors the kernel publishes to user space. CLOCK_MONOTONIC_RAW advances at
// exactly this rate against the counter, so a measurement of the counter against that clock
// should find it to within its own error.

#include <optional>
#include <string>

namespace bench {

struct KernelConversion {
  std::optional<long double> CounterHz;
  std::string Source;  // where it came from, or why it could not be read
};

// clockSource is the kernel's current clock source: under "kvm-clock" the hypervisor's clock page
// in the vDSO's data mapping is read, under "tsc" the perf_event mmap page's time conversion.
KernelConversion ReadKernelConversion(const std::string& clockSource);

}  // namespace bench
