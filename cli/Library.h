#pragma once
// What cpu-frequency-cli asks of the machine: libcpufreq's calls, through its public interface
// alone, and the counters of the classic method (TimeDate's machine). One interface, so that
// tests can run the library's own code on a scripted machine; the program passes the real one.

#include <chrono>
#include <string>
#include <vector>

#include "cpufreq/CpuFrequency.h"
#include "platform/Machine.h"

namespace cli {

class Library {
 public:
  virtual ~Library() = default;

  virtual cpufreq::RateResult MeasureRate(std::chrono::nanoseconds wait,
                                          const cpufreq::MeasureSettings& settings) = 0;
  virtual cpufreq::RateResult MeasureRateOn(int cpu, std::chrono::nanoseconds wait) = 0;
  virtual std::vector<int> AllowedCpus() = 0;
  virtual std::vector<int> PresentCpus() = 0;
  virtual std::vector<int> OnlineCpus() = 0;
  virtual cpufreq::OffsetResult MeasureOffset(int first, int second, int roundTrips) = 0;
  virtual cpufreq::CoreClockResult EstimateCoreClock(double counterHz) = 0;

  virtual cpufreq::ClockContext ReadClockContext() = 0;
  virtual cpufreq::CounterUnstableMark ReadCounterUnstableMark() = 0;
  virtual cpufreq::TimeAdjustment ReadTimeAdjustment() = 0;
  virtual std::vector<cpufreq::RateSource> ReadRateSources() = 0;
  virtual std::string ClockScalingNote() = 0;

  // The time-stamp counter and the clock as the classic method reads them.
  virtual platform::Machine& ClassicMachine() = 0;
};

// libcpufreq on this machine.
class InstalledLibrary : public Library {
 public:
  cpufreq::RateResult MeasureRate(std::chrono::nanoseconds wait,
                                  const cpufreq::MeasureSettings& settings) override {
    return cpufreq::MeasureRate(wait, settings);
  }
  cpufreq::RateResult MeasureRateOn(int cpu, std::chrono::nanoseconds wait) override {
    return cpufreq::MeasureRateOn(cpu, wait);
  }
  std::vector<int> AllowedCpus() override { return cpufreq::AllowedCpus(); }
  std::vector<int> PresentCpus() override { return cpufreq::PresentCpus(); }
  std::vector<int> OnlineCpus() override { return cpufreq::OnlineCpus(); }
  cpufreq::OffsetResult MeasureOffset(int first, int second, int roundTrips) override {
    return cpufreq::MeasureOffset(first, second, roundTrips);
  }
  cpufreq::CoreClockResult EstimateCoreClock(double counterHz) override {
    return cpufreq::EstimateCoreClock(counterHz);
  }
  cpufreq::ClockContext ReadClockContext() override { return cpufreq::ReadClockContext(); }
  cpufreq::CounterUnstableMark ReadCounterUnstableMark() override {
    return cpufreq::ReadCounterUnstableMark();
  }
  cpufreq::TimeAdjustment ReadTimeAdjustment() override { return cpufreq::ReadTimeAdjustment(); }
  std::vector<cpufreq::RateSource> ReadRateSources() override { return cpufreq::ReadRateSources(); }
  std::string ClockScalingNote() override { return cpufreq::ClockScalingNote(); }
  platform::Machine& ClassicMachine() override { return platform::SystemMachine::Instance(); }
};

// What went wrong in a measurement that gave no rate, for the user.
template <typename Result>
std::string FailureText(const Result& result) {
  return result.Detail.empty() ? cpufreq::Describe(result.Error) : result.Detail;
}

// A wait in seconds as the library takes it, to the nearest nanosecond.
std::chrono::nanoseconds WaitOf(long double seconds);

}  // namespace cli
