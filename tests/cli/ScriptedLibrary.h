/*
 * Each measuring or reading call is forwarded, arguments unchanged, to the engine function of the
 * same name, with the scripted host put in front as the machine to run on. The classic method
 * takes the other path: ClassicMachine hands out the second scripted machine itself, and the
 * caller reads its counters directly. The class keeps no results of its own, so what a test sets
 * on either machine is the only state behind the answers.
 */
#pragma once
// libcpufreq's calls as the terminal program takes them, run by the library's own code on a
// scripted machine, and the classic method's counters scripted too.

#include "cli/Library.h"
#include "engine/api/Calls.h"
#include "tests/engine/ScriptedHost.h"

namespace testing_support {

class ScriptedLibrary : public cli::Library {
 public:
  // Both machines are held by reference and not owned, so they must outlive this object; a test
  // can go on changing them after construction.
  ScriptedLibrary(ScriptedHost& host, platform::Machine& classic)
      : host_(host), classic_(classic) {}

  cpufreq::RateResult MeasureRate(std::chrono::nanoseconds wait,
                                  const cpufreq::MeasureSettings& settings) override {
    return engine::MeasureRate(host_, wait, settings);
  }
  cpufreq::RateResult MeasureRateOn(int cpu, std::chrono::nanoseconds wait) override {
    return engine::MeasureRateOn(host_, cpu, wait);
  }
  std::vector<int> AllowedCpus() override { return engine::AllowedCpus(host_); }
  std::vector<int> PresentCpus() override { return engine::PresentCpus(host_); }
  std::vector<int> OnlineCpus() override { return engine::OnlineCpus(host_); }
  cpufreq::OffsetResult MeasureOffset(int first, int second, int roundTrips) override {
    return engine::MeasureOffset(host_, first, second, roundTrips);
  }
  cpufreq::CoreClockResult EstimateCoreClock(double counterHz) override {
    return engine::EstimateCoreClock(host_, counterHz);
  }
  cpufreq::ClockContext ReadClockContext() override { return engine::ReadClockContext(host_); }
  cpufreq::CounterUnstableMark ReadCounterUnstableMark() override {
    return engine::ReadCounterUnstableMark(host_);
  }
  cpufreq::TimeAdjustment ReadTimeAdjustment() override {
    return engine::ReadTimeAdjustment(host_);
  }
  std::vector<cpufreq::RateSource> ReadRateSources() override {
    return engine::ReadRateSources(host_);
  }
  std::string ClockScalingNote() override { return engine::ClockScalingNote(host_); }
  platform::Machine& ClassicMachine() override { return classic_; }

 private:
  ScriptedHost& host_;
  platform::Machine& classic_;
};

}  // namespace testing_support
