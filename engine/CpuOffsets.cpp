// AllowedCpus and MeasureOffset: where the thread may run, and two CPUs' counters compared.

#include "cpufreq/Cpus.h"
#include "engine/Calls.h"
#include "engine/CounterOffset.h"
#include "engine/LibraryResult.h"

namespace engine {

std::vector<int> AllowedCpus(Host& host) noexcept {
  try {
    return host.Affinity();
  } catch (...) {
    return {};
  }
}

cpufreq::OffsetResult MeasureOffset(Host& host, int first, int second, int roundTrips) noexcept {
  if (roundTrips < 1) {
    return FailureResult<cpufreq::OffsetResult>(cpufreq::MeasureError::InvalidArgument);
  }
  return ResultOf<cpufreq::OffsetResult>(
      [&] { return BoundOffset(host.Exchange(first, second, roundTrips)); });
}

}  // namespace engine

namespace cpufreq {

std::vector<int> AllowedCpus() noexcept {
  engine::SystemHost host;
  return engine::AllowedCpus(host);
}

OffsetResult MeasureOffset(int first, int second, int roundTrips) noexcept {
  engine::SystemHost host;
  return engine::MeasureOffset(host, first, second, roundTrips);
}

}  // namespace cpufreq
