#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/base/MeasureFailure.h"
#include "engine/measure/CoreClockSampling.h"
#include "tests/engine/ScriptedHost.h"

namespace {

using testing_support::ScriptedHost;
using tscrate::CoreClockSource;
using tscrate::CoreClockState;

constexpr std::uint32_t kMsrPmuType = 9;
constexpr std::int64_t kSecondNanoseconds = 1000000000;
const std::string kMsrPmu = "/sys/bus/event_source/devices/msr";

// A machine of four CPUs whose kernel has perf's msr PMU with only its tsc event (as a virtual
// machine without APERF/MPERF), no msr module, no PMU of the processor and no cpufreq.
ScriptedHost Machine() {
  ScriptedHost host;
  host.Cpus = {0, 1, 2, 3};
  host.Files[kMsrPmu + "/type"] = "9\n";
  host.Files[kMsrPmu + "/events/tsc"] = "event=0x00\n";
  host.Files["/proc/sys/kernel/perf_event_paranoid"] = "2\n";
  return host;
}

// The msr PMU with APERF and MPERF, and on cpu the counts given, one per sample.
void GiveAperfMperf(ScriptedHost& host) {
  host.Files[kMsrPmu + "/events/aperf"] = "event=0x01\n";
  host.Files[kMsrPmu + "/events/mperf"] = "event=0x02\n";
}
void Counts(ScriptedHost& host, int cpu, const std::vector<std::uint64_t>& aperf,
            const std::vector<std::uint64_t>& mperf) {
  for (const auto& [config, values] : {std::pair{1, aperf}, std::pair{2, mperf}}) {
    ScriptedHost::ScriptedCounts& counts =
        host.EventReads[{kMsrPmuType, static_cast<std::uint64_t>(config), cpu}];
    for (const std::uint64_t value : values) {
      counts.Counts.push_back(engine::PerfCount{value, 0, 0});
    }
  }
}

void CpufreqPolicy(ScriptedHost& host, int policy, const std::string& cpus) {
  host.Files["/sys/devices/system/cpu/cpufreq/policy" + std::to_string(policy) + "/related_cpus"] =
      cpus + "\n";
}
void Cpufreq(ScriptedHost& host, int policy, const std::string& file, const std::string& text) {
  host.Files["/sys/devices/system/cpu/cpufreq/policy" + std::to_string(policy) + "/" + file] = text;
}

tscrate::CoreClockSettings Settings() {
  tscrate::CoreClockSettings settings;
  settings.CounterHz = 3.0e9;  // the script's counter
  return settings;
}

// One sample a second later than the last.
std::vector<tscrate::CoreClockReading> Next(ScriptedHost& host,
                                            engine::CoreClockSampling& sampling) {
  host.NowNanoseconds += kSecondNanoseconds;
  std::vector<tscrate::CoreClockReading> readings;
  sampling.Sample(readings);
  return readings;
}

std::string Joined(const std::vector<tscrate::CoreClockNotice>& notices) {
  std::string text;
  for (const tscrate::CoreClockNotice& notice : notices) {
    text += notice.Text + "\n";
  }
  return text;
}

TEST(CoreClockSampling, WithoutPassiveSourcesEveryCpuIsActiveAndEachRefusalIsSaidOnce) {
  ScriptedHost host = Machine();
  engine::CoreClockSampling sampling(host, Settings());
  const std::vector<tscrate::CoreClockNotice> notices = sampling.TakeNotices();
  const std::string text = Joined(notices);
  ASSERT_EQ(notices.size(), 6U) << text;
  const char* const said[] = {
      "APERF/MPERF (perf's msr PMU) refused for CPUs 0 to 3: the kernel lists no "
      "/sys/bus/event_source/devices/msr/events/aperf (the processor declares no APERF/MPERF to "
      "this kernel)",
      "APERF/MPERF (/dev/cpu/N/msr) refused for CPUs 0 to 3: the msr module is not loaded "
      "(modprobe msr, as root)",
      "the PMU's cycles refused for CPUs 0 to 3: the processor's PMU has no cycle event here "
      "(ENOENT; a virtual machine often has no PMU)",
      "the kernel's average (cpuinfo_avg_freq) refused for CPUs 0 to 3: the kernel has no "
      "cpufreq policy for it",
      "the kernel's last figure (scaling_cur_freq) refused for CPUs 0 to 3",
      "CPUs 0 to 3: no passive source; only the active estimate gives a clock, and it keeps "
      "the CPU busy while it runs",
  };
  for (const char* sentence : said) {
    EXPECT_NE(text.find(sentence), std::string::npos) << sentence << "\nin\n" << text;
  }
  for (int sample = 0; sample < 2; ++sample) {
    const std::vector<tscrate::CoreClockReading> readings = Next(host, sampling);
    ASSERT_EQ(readings.size(), 4U);
    for (const tscrate::CoreClockReading& reading : readings) {
      EXPECT_EQ(reading.Source, CoreClockSource::Active);
      EXPECT_EQ(reading.State, CoreClockState::Active);
      EXPECT_FALSE(reading.Effective || reading.Busy || reading.Reported);
    }
  }
  EXPECT_TRUE(sampling.TakeNotices().empty());
}

TEST(CoreClockSampling, ReadsAperfAndMperfThroughPerfsMsrPmuOnEveryCpuAnIdleOneIncluded) {
  ScriptedHost host = Machine();
  GiveAperfMperf(host);
  Counts(host, 0, {0, 2100000000, 4200000000}, {0, 1500000000, 3000000000});
  Counts(host, 1, {500, 500 + 900000000, 500 + 900000000}, {7, 7 + 3000000000, 7 + 3000000000});
  Counts(host, 2, {1, 3000000001}, {2, 3000000002});
  Counts(host, 3, {99, 99}, {1234, 1234});  // idle throughout
  engine::CoreClockSampling sampling(host, Settings());
  EXPECT_TRUE(sampling.TakeNotices().empty());
  EXPECT_EQ(host.OpenCounters, 8);
  for (const tscrate::CoreClockReading& reading : Next(host, sampling)) {
    EXPECT_EQ(reading.Source, CoreClockSource::MsrPmu);
    EXPECT_EQ(reading.State, CoreClockState::Starting);
  }
  const std::vector<tscrate::CoreClockReading> readings = Next(host, sampling);
  struct Expected {
    double Effective, Busy, Share;
  };
  const Expected expected[] = {{2.1e9, 4.2e9, 0.5}, {0.9e9, 0.9e9, 1.0}, {3.0e9, 3.0e9, 1.0}};
  for (int cpu = 0; cpu < 3; ++cpu) {
    const tscrate::CoreClockReading& reading = readings[static_cast<std::size_t>(cpu)];
    EXPECT_EQ(reading.Cpu, cpu);
    ASSERT_EQ(reading.State, CoreClockState::Clock) << cpu;
    // The counter reads around each CPU's reading take a few nanoseconds of the script's clock.
    EXPECT_NEAR(reading.Effective->Hz, expected[cpu].Effective, expected[cpu].Effective * 1e-6);
    EXPECT_NEAR(reading.Busy->Hz, expected[cpu].Busy, expected[cpu].Busy * 1e-6);
    EXPECT_NEAR(reading.Share->Share, expected[cpu].Share, 1e-6);
    EXPECT_LT(reading.Effective->UncertaintyHz, 1000);
  }
  EXPECT_EQ(readings[3].State, CoreClockState::Idle);
  EXPECT_FALSE(readings[3].Effective || readings[3].Busy);
  EXPECT_EQ(readings[3].Share->Share, 0);
  // CPU 1 idle for the second interval; CPU 2's counts stop changing, as scripted.
  const std::vector<tscrate::CoreClockReading> third = Next(host, sampling);
  EXPECT_EQ(third[1].State, CoreClockState::Idle);
  EXPECT_NEAR(third[0].Busy->Hz, 4.2e9, 4.2e9 * 1e-6);
}

// Each refusal names what would open the source; the next one is taken.
TEST(CoreClockSampling, ARefusedSourceSaysWhichPrivilegeOrModuleWouldOpenItAndTheNextIsTaken) {
  struct Row {
    const char* What;
    int PerfError, MsrError;
    const char* Said;
    CoreClockSource Taken;
  };
  const Row rows[] = {
      {"perf not permitted", EACCES, 0,
       "refused for CPUs 0 to 3: counting a CPU for every process needs root, CAP_PERFMON, "
       "or kernel.perf_event_paranoid at 0 or below (it is 2) (EACCES)",
       CoreClockSource::MsrDevice},
      {"perf and msr not permitted", EPERM, EACCES,
       "(/dev/cpu/N/msr) refused for CPUs 0 to 3: it needs root (CAP_SYS_RAWIO) (EACCES)",
       CoreClockSource::KernelAverage},
      {"no msr module", EACCES, ENOENT, "the msr module is not loaded (modprobe msr, as root)",
       CoreClockSource::KernelAverage},
  };
  for (const Row& row : rows) {
    ScriptedHost host = Machine();
    GiveAperfMperf(host);
    for (int cpu = 0; cpu < 4; ++cpu) {
      host.EventOpenErrors[{kMsrPmuType, 1, cpu}] = row.PerfError;
      if (row.MsrError != 0) {
        host.MsrOpenErrors[cpu] = row.MsrError;
      } else {
        host.MsrReads[{cpu, 0xE8}].Counts = {{100, 0, 0}, {100, 0, 0}, {100 + 2000000000, 0, 0}};
        host.MsrReads[{cpu, 0xE7}].Counts = {{5, 0, 0}, {5 + 1000000000, 0, 0}};
      }
      CpufreqPolicy(host, cpu, std::to_string(cpu));
      Cpufreq(host, cpu, "cpuinfo_avg_freq", "2500000\n");
    }
    engine::CoreClockSampling sampling(host, Settings());
    const std::string text = Joined(sampling.TakeNotices());
    EXPECT_NE(text.find(row.Said), std::string::npos) << row.What << ":\n" << text;
    EXPECT_EQ(sampling.SourceOf(2), row.Taken) << row.What;
    // The MSR file is opened and read once on opening, so its first figure is the next sample's.
    Next(host, sampling);
    const std::vector<tscrate::CoreClockReading> readings = Next(host, sampling);
    if (row.Taken == CoreClockSource::MsrDevice) {
      EXPECT_NEAR(readings[2].Busy->Hz, 6.0e9, 6.0e9 * 1e-6) << row.What;
    } else {
      ASSERT_TRUE(readings[2].Reported) << row.What;
      EXPECT_EQ(readings[2].Reported->Hz, 2.5e9);
      EXPECT_EQ(readings[2].Reported->UncertaintyHz, 1000);
      EXPECT_FALSE(readings[2].Effective) << row.What;
    }
  }
}

TEST(CoreClockSampling, AKernelFigureThatIsGarbageEmptyOrAbsurdRefusesThatSourceForThatCpu) {
  ScriptedHost host = Machine();
  // One policy for CPUs 0 to 3, as on an Arm cluster, then one of its own for a fifth CPU.
  host.Cpus = {0, 1, 2, 3, 4};
  CpufreqPolicy(host, 0, "0-3");
  Cpufreq(host, 0, "cpuinfo_avg_freq", "1800000\n");
  Cpufreq(host, 0, "scaling_cur_freq", "2000000\n");
  CpufreqPolicy(host, 4, "4");
  Cpufreq(host, 4, "scaling_cur_freq", "1400000\n");
  struct Row {
    const char* What;
    const char* Text;
    const char* Said;
  };
  const Row rows[] = {
      {"garbage", "<unsupported>\n", "\"<unsupported>\" is not a whole number of kHz"},
      {"empty", "", "the file is empty"},
      {"absurd", "4294967295000\n", "\"4294967295000\" kHz is no core's clock"},
      {"zero", "0\n", "\"0\" kHz is no core's clock"},
  };
  for (const Row& row : rows) {
    Cpufreq(host, 4, "cpuinfo_avg_freq", row.Text);
    engine::CoreClockSampling sampling(host, Settings());
    const std::string text = Joined(sampling.TakeNotices());
    EXPECT_NE(text.find("the kernel's average (cpuinfo_avg_freq) refused for CPU 4: "
                        "/sys/devices/system/cpu/cpufreq/policy4/cpuinfo_avg_freq: " +
                        std::string(row.Said)),
              std::string::npos)
        << row.What << ":\n"
        << text;
    const std::vector<tscrate::CoreClockReading> readings = Next(host, sampling);
    for (int cpu = 0; cpu < 4; ++cpu) {
      EXPECT_EQ(readings[static_cast<std::size_t>(cpu)].Source, CoreClockSource::KernelAverage);
      EXPECT_EQ(readings[static_cast<std::size_t>(cpu)].Reported->Hz, 1.8e9);
    }
    EXPECT_EQ(readings[4].Source, CoreClockSource::KernelLast) << row.What;
    EXPECT_EQ(readings[4].Reported->Hz, 1.4e9) << row.What;
  }
}

TEST(CoreClockSampling, ASourceRefusedMidWayGivesWayToTheNextAndIsSaidOnce) {
  ScriptedHost host = Machine();
  host.Cpus = {0, 1, 2, 3, 4};
  GiveAperfMperf(host);
  for (int cpu = 0; cpu < 5; ++cpu) {
    Counts(host, cpu, {0, 2000000000, 4000000000, 6000000000},
           {0, 1000000000, 2000000000, 3000000000});
  }
  // CPUs 0 to 3 share a policy, CPU 4 has its own: a CPU that changes source later finds its own.
  CpufreqPolicy(host, 0, "0-3");
  Cpufreq(host, 0, "cpuinfo_avg_freq", "2100000\n");
  CpufreqPolicy(host, 4, "4");
  Cpufreq(host, 4, "cpuinfo_avg_freq", "900000\n");
  // CPU 1's APERF cannot be read from the third read on, CPU 2's from the fourth.
  host.EventReads[{kMsrPmuType, 1, 1}].ReadErrorFrom = 2;
  host.EventReads[{kMsrPmuType, 1, 1}].ReadError = EIO;
  host.EventReads[{kMsrPmuType, 1, 2}].ReadErrorFrom = 3;
  host.EventReads[{kMsrPmuType, 1, 2}].ReadError = EIO;
  engine::CoreClockSampling sampling(host, Settings());
  EXPECT_TRUE(sampling.TakeNotices().empty());
  Next(host, sampling);
  Next(host, sampling);
  const std::vector<tscrate::CoreClockReading> third = Next(host, sampling);
  EXPECT_EQ(third[1].Source, CoreClockSource::KernelAverage);
  EXPECT_EQ(third[1].Reported->Hz, 2.1e9);
  EXPECT_EQ(third[0].Source, CoreClockSource::MsrPmu);
  EXPECT_EQ(third[2].Source, CoreClockSource::MsrPmu);
  // The sources between, never tried for CPU 1 before, are said for it now.
  EXPECT_EQ(Joined(sampling.TakeNotices()),
            "APERF/MPERF (perf's msr PMU) refused for CPU 1: given up: reading its count failed "
            "(EIO)\n"
            "APERF/MPERF (/dev/cpu/N/msr) refused for CPU 1: the msr module is not loaded "
            "(modprobe msr, as root)\n"
            "the PMU's cycles refused for CPU 1: the processor's PMU has no cycle event here "
            "(ENOENT; a virtual machine often has no PMU)\n");
  EXPECT_EQ(host.OpenCounters, 8);  // CPU 1's two events closed
  const std::vector<tscrate::CoreClockReading> fourth = Next(host, sampling);
  EXPECT_EQ(fourth[2].Source, CoreClockSource::KernelAverage);
  EXPECT_EQ(fourth[0].State, CoreClockState::Clock);
  EXPECT_EQ(Joined(sampling.TakeNotices())
                .find("APERF/MPERF (perf's msr PMU) refused for CPU 2: given up: reading its count "
                      "failed (EIO)\n"),
            0U);
  Next(host, sampling);
  EXPECT_TRUE(sampling.TakeNotices().empty());
}

TEST(CoreClockSampling, ACpuTakenOfflineReadsOfflineAndStartsAfreshWhenBack) {
  ScriptedHost host = Machine();
  GiveAperfMperf(host);
  for (int cpu = 0; cpu < 4; ++cpu) {
    Counts(host, cpu, {0, 2000000000, 4000000000, 6000000000, 8000000000},
           {0, 1000000000, 2000000000, 3000000000, 4000000000});
  }
  engine::CoreClockSampling sampling(host, Settings());
  Next(host, sampling);
  EXPECT_EQ(Next(host, sampling)[2].State, CoreClockState::Clock);
  host.Online = std::vector<int>{0, 1, 3};
  EXPECT_EQ(Next(host, sampling)[2].State, CoreClockState::Offline);
  host.Online.reset();
  const std::vector<tscrate::CoreClockReading> back = Next(host, sampling);
  EXPECT_EQ(back[2].State, CoreClockState::Starting);
  EXPECT_EQ(back[2].Source, CoreClockSource::MsrPmu);
  const std::vector<tscrate::CoreClockReading> after = Next(host, sampling);
  ASSERT_EQ(after[2].State, CoreClockState::Clock);
  EXPECT_NEAR(after[2].Busy->Hz, 6.0e9, 6.0e9 * 1e-6);
  EXPECT_TRUE(sampling.TakeNotices().empty());
}

TEST(CoreClockSampling, ACpuOfflineAtTheStartHasItsSourcesTriedOnceItIsOnline) {
  ScriptedHost host = Machine();
  GiveAperfMperf(host);
  for (int cpu = 0; cpu < 4; ++cpu) {
    Counts(host, cpu, {0, 2000000000, 4000000000}, {0, 1000000000, 2000000000});
  }
  host.Online = std::vector<int>{0, 1, 2};
  engine::CoreClockSampling sampling(host, Settings());
  EXPECT_EQ(sampling.SourceOf(3), CoreClockSource::None);
  const std::vector<tscrate::CoreClockReading> away = Next(host, sampling);
  EXPECT_EQ(away[3].State, CoreClockState::Offline);
  EXPECT_EQ(away[3].Source, CoreClockSource::None);
  host.Online.reset();
  EXPECT_EQ(Next(host, sampling)[3].State, CoreClockState::Starting);
  EXPECT_EQ(sampling.SourceOf(3), CoreClockSource::MsrPmu);
  EXPECT_EQ(Next(host, sampling)[3].State, CoreClockState::Clock);
  EXPECT_TRUE(sampling.TakeNotices().empty());
}

// The msr module answers ENXIO for a CPU gone between the list of online CPUs and the read.
TEST(CoreClockSampling, AnMsrReadOfACpuGoneOfflineUnderItIsOfflineNotARefusal) {
  ScriptedHost host = Machine();
  for (int cpu = 0; cpu < 4; ++cpu) {
    host.MsrReads[{cpu, 0xE8}].Counts = {{0, 0, 0}, {0, 0, 0}, {2000000000, 0, 0}};
    host.MsrReads[{cpu, 0xE7}].Counts = {{0, 0, 0}, {1000000000, 0, 0}};
  }
  host.MsrReads[{1, 0xE8}].ReadErrorFrom = 2;
  host.MsrReads[{1, 0xE8}].ReadError = ENXIO;
  engine::CoreClockSampling sampling(host, Settings());
  sampling.TakeNotices();
  Next(host, sampling);
  const std::vector<tscrate::CoreClockReading> readings = Next(host, sampling);
  EXPECT_EQ(readings[1].State, CoreClockState::Offline);
  EXPECT_EQ(readings[1].Source, CoreClockSource::MsrDevice);
  EXPECT_EQ(readings[0].State, CoreClockState::Clock);
  EXPECT_TRUE(sampling.TakeNotices().empty());
}

TEST(CoreClockSampling, ReadsWindowsProcessorPerformanceCounterAsItsFigure) {
  ScriptedHost host = ScriptedHost::Windows(true);
  host.Cpus = {0, 1, 64};
  const auto sample = [](int cpu, const char* instance, bool valid, double percent, double mhz) {
    return engine::ProcessorPerformanceSample{cpu, instance, valid, percent, mhz};
  };
  using Samples = std::vector<engine::ProcessorPerformanceSample>;
  host.Collections = {
      engine::Readout<Samples>::Of({sample(0, "0,0", false, 0, 3000),
                                    sample(1, "0,1", false, 0, 3000),
                                    sample(64, "1,0", false, 0, 3000)}),
      engine::Readout<Samples>::Of({sample(0, "0,0", true, 120.5, 3000),
                                    sample(1, "0,1", true, 0, 3000),
                                    sample(64, "1,0", true, 40, 3000)}),
  };
  engine::CoreClockSampling sampling(host, Settings());
  EXPECT_TRUE(sampling.TakeNotices().empty());
  const std::vector<tscrate::CoreClockReading> readings = Next(host, sampling);
  EXPECT_EQ(readings[0].Source, CoreClockSource::WindowsCounter);
  EXPECT_EQ(readings[0].Reported->Hz, 3.615e9);
  EXPECT_EQ(readings[0].Reported->UncertaintyHz, 1.205e6);
  EXPECT_EQ(readings[2].Reported->Hz, 1.2e9);
  EXPECT_EQ(readings[1].Source, CoreClockSource::Active);
  EXPECT_NE(Joined(sampling.TakeNotices())
                .find("Windows' processor performance counter refused for CPU 1: given up: its "
                      "figure (0.000000 % of 3000.000000 MHz) is no core's clock"),
            std::string::npos);

  ScriptedHost refused = ScriptedHost::Windows(true);
  refused.Collections = {engine::Readout<Samples>::Missing(
      "adding \\Processor Information(*)'s counters fails with PDH status 0xC0000BB8")};
  engine::CoreClockSampling without(refused, Settings());
  EXPECT_NE(Joined(without.TakeNotices()).find("PDH status 0xC0000BB8"), std::string::npos);
  EXPECT_EQ(without.SourceOf(0), CoreClockSource::Active);
}

TEST(CoreClockSampling, RefusesARateThatIsNoRateAndAMachineWithoutCpus) {
  ScriptedHost host = Machine();
  for (const double hz : {0.0, -1.0, std::nan("")}) {
    tscrate::CoreClockSettings settings = Settings();
    settings.CounterHz = hz;
    try {
      engine::CoreClockSampling sampling(host, settings);
      ADD_FAILURE() << hz;
    } catch (const engine::MeasureFailure& failure) {
      EXPECT_EQ(failure.Reason(), tscrate::MeasureError::InvalidArgument);
    }
  }
  host.Present = std::vector<int>{};
  host.Cpus.clear();
  EXPECT_THROW(engine::CoreClockSampling(host, Settings()), engine::MeasureFailure);
}

}  // namespace
