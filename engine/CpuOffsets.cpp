// AllowedCpus, PresentCpus, OnlineCpus and MeasureOffset: the CPUs there are and where the thread
// may run, and two CPUs' counters compared.

#include "cpufreq/Cpus.h"
#include "engine/Calls.h"
#include "engine/CounterOffset.h"
#include "engine/LibraryResult.h"

namespace engine {

// Must not throw, so an exception from the host turns into an empty list, the same answer as for
// CPUs that cannot be read.
std::vector<int> AllowedCpus(Host& host) noexcept {
  try {
    return host.Affinity();
  } catch (...) {
    return {};
  }
}

std::vector<int> PresentCpus(Host& host) noexcept {
  try {
    return host.PresentCpus();
  } catch (...) {
    return {};
  }
}

std::vector<int> OnlineCpus(Host& host) noexcept {
  try {
    return host.OnlineCpus();
  } catch (...) {
    return {};
  }
}

cpufreq::OffsetResult MeasureOffset(Host& host, int first, int second, int roundTrips) noexcept {
  // Refused before the host is asked: without a single trip there is nothing to bound the offset
  // with.
  if (roundTrips < 1) {
    return FailureResult<cpufreq::OffsetResult>(cpufreq::MeasureError::InvalidArgument);
  }
  return ResultOf<cpufreq::OffsetResult>([&] {
    const std::vector<RoundTrip> trips = host.Exchange(first, second, roundTrips);
    // Has to come before the bounds: a reading from some other CPU's counter could become the
    // largest lower or smallest upper limit, and one such trip would then decide the result.
    CheckEachSideStayed(trips, first, second);
    return BoundOffset(trips);
  });
}

}  // namespace engine

namespace cpufreq {

std::vector<int> AllowedCpus() noexcept {
  engine::SystemHost host;
  return engine::AllowedCpus(host);
}

std::vector<int> PresentCpus() noexcept {
  engine::SystemHost host;
  return engine::PresentCpus(host);
}

std::vector<int> OnlineCpus() noexcept {
  engine::SystemHost host;
  return engine::OnlineCpus(host);
}

// SystemHost has no data members, so one made for each call shares no state with other calls.
OffsetResult MeasureOffset(int first, int second, int roundTrips) noexcept {
  engine::SystemHost host;
  return engine::MeasureOffset(host, first, second, roundTrips);
}

}  // namespace cpufreq
