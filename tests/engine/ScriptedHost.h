#pragma once
// The whole machine for tests, scripted: a simulated clock in whole nanoseconds with a counter
// running a whole number of cycles per nanosecond (so every reading lies on one exact straight line
// until a test disturbs a bracket), CPUs to hold the thread on, two CPUs' counters with a known
// offset exchanging messages with scripted delays, CPUID leaves (of every CPU, or of one), the
// kernel's answers, each CPU's perf events and model-specific registers, Windows' processor
// performance counter and efficiency classes, and a core that adds at 4 GHz.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "engine/kernel/ClockFiles.h"
#include "engine/machine/Host.h"

namespace testing_support {

class ScriptedHost : public engine::Host {
 public:
  // The counter and the clock.
  std::uint64_t CyclesPerNanosecond = 3;  // a counter of 3 GHz
  std::uint64_t CounterOrigin = 1000000;
  std::int64_t NowNanoseconds = 0;
  // Every read, of either kind, takes this long; a reading is taken at the start of its read.
  std::int64_t ReadNanoseconds = 10;
  // Brackets, numbered from 0, whose clock read stalls for the given nanoseconds before taking
  // its value, as if interrupted. A bracket is a counter read, a clock read, a counter read,
  // so bracket b's clock read is the one right after counter read 2b.
  std::map<int, std::int64_t> StalledBrackets;
  // Brackets whose closing counter read waits the given nanoseconds after the clock read: with
  // a stall of the same length before the clock read, the read sits at the bracket's middle.
  std::map<int, std::int64_t> StalledAfterClock;
  // Brackets from this one on (numbered as above) stall their clock read by StallFromNanoseconds.
  int StallFromBracket = -1;
  std::int64_t StallFromNanoseconds = 0;
  // The clock's readings go no further than this, as if it had stopped; the counter runs on.
  std::int64_t ClockStopsAtNanoseconds = INT64_MAX;
  // CLOCK_MONOTONIC and CLOCK_REALTIME: the simulated time plus these (a test steps them to set
  // the clocks); each read takes ReadNanoseconds too.
  std::int64_t MonotonicMinusSimulated = 0;
  std::int64_t RealtimeMinusMonotonic = 1700000000LL * 1000000000LL;
  std::int64_t BoottimeMinusMonotonic = 0;  // the time spent suspended
  // The processor's counter: the time-stamp counter by default, with the rate it declares (0:
  // none, as on x86-64).
  engine::CounterKind CounterKindAnswer = engine::CounterKind::TimeStampCounter;
  double DeclaredHz = 0;

  // Where the thread runs and may run. Holding it on one CPU moves it there and makes the counter
  // run at that CPU's rate.
  int CpuToPin = 1;                   // the CPU the thread runs on; -1: it cannot be held anywhere
  std::vector<int> Cpus = {0, 1, 3};  // the CPUs it may run on
  std::map<int, std::uint64_t>
      CyclesPerNanosecondOn;  // by CPU; CyclesPerNanosecond when not listed
  std::vector<int> Refused;   // CPUs it cannot be held on
  std::vector<int> Moves;     // every CPU it was held on, in order
  // The CPUs the machine has and those online; unset: the CPUs the thread may run on.
  std::optional<std::vector<int>> Present;
  std::optional<std::vector<int>> Online;
  // The kernel moving the thread: from bracket FromBracket on (numbered from 0 since the thread
  // was last held on one CPU, or since the start; each bracket's closing read says its CPU), the
  // reads of a thread held on Held (-1: of one held nowhere) are taken on CPU To; with
  // TakesHeldOffline, Held is offline from then on.
  struct Migration {
    int Held = -1;
    int FromBracket = 0;
    int To = 0;
    bool TakesHeldOffline = false;
  };
  std::vector<Migration> Migrations;
  int PinCalls = 0;      // attempts to hold it on one CPU
  int RestoreCalls = 0;  // affinities given back
  bool Pinned = false;

  // The CPUs' counters, each OffsetCycles ahead of CPU 0's (0 when not listed), compared two at
  // a time. Each trip's message takes Delays[i].first cycles there and Delays[i].second back (the
  // list repeats); between trips the first counter moves on by GapCycles.
  std::map<int, std::int64_t> OffsetCycles;  // by CPU
  std::vector<std::pair<std::uint64_t, std::uint64_t>> Delays = {{600, 600}};
  std::uint64_t GapCycles = 100;
  std::vector<int> Failing;  // second CPUs whose thread cannot be held there
  // Told as each exchange begins, before its threads are held on their CPUs, which must then be
  // online.
  std::function<void(int first, int second)> BeforeExchange;
  // Second CPUs whose thread takes its readings on another CPU, as if moved there.
  std::map<int, int> SecondRunsOn;
  std::vector<std::pair<int, int>> Pairs;

  // The processor and the kernel. CPUID answers by leaf; a leaf not listed answers zeros, like a
  // leaf above the highest, except leaf 1, which declares a time-stamp counter.
  std::map<std::uint32_t, engine::CpuidRegisters> Leaves;
  // The kernel's files by path, as the machine reads them; a path not listed is missing.
  std::map<std::string, std::string> Files = {
      {std::string(kAvailableClockSourcesPath), "tsc hpet acpi_pm \n"}};
  // The hypervisor's pvclock record as this process sees it (null: none), and its scaling.
  const engine::PvclockTimeInfo* PvclockRecordAnswer = nullptr;
  engine::Readout<engine::PvclockScaling> PvclockAnswer =
      engine::Readout<engine::PvclockScaling>::Missing("not a KVM guest");
  // Whether the kernel's clock data convert the counter (as under tsc): a reading is then the
  // script's CLOCK_MONOTONIC at a counter read, exactly.
  bool KernelClockData = false;
  engine::Readout<engine::PerfTimeScaling> PerfAnswer =
      engine::Readout<engine::PerfTimeScaling>::Missing("perf events not permitted");
  engine::Readout<std::string> LogAnswer =
      engine::Readout<std::string>::Missing("the kernel log is not readable by this user");
  // The system's facts (Linux's unless BecomeWindows), and a Windows machine's performance
  // counter's frequency and the registry's ~MHz.
  engine::SystemFacts FactsAnswer;
  engine::Readout<std::int64_t> PerformanceCounterAnswer =
      engine::Readout<std::int64_t>::Missing("only on Windows");
  engine::Readout<std::uint32_t> MegahertzAnswer =
      engine::Readout<std::uint32_t>::Missing("only on Windows");
  engine::Readout<engine::KernelTimeAdjustment> AdjustmentAnswer =
      engine::Readout<engine::KernelTimeAdjustment>::Of(Unsynchronized());

  // Each CPU's cycle counts. A perf event opens where EventReads lists it (else EventOpenErrors'
  // error, or ENOENT); each read takes the next count of its list, the last one again past its
  // end, and fails with ReadErrorFrom's error from that read on (numbered from 0). The same for
  // /dev/cpu/N/msr, by CPU and register.
  struct EventKey {
    std::uint32_t Type = 0;
    std::uint64_t Config = 0;
    int Cpu = 0;
    bool operator<(const EventKey& other) const {
      return std::tie(Type, Config, Cpu) < std::tie(other.Type, other.Config, other.Cpu);
    }
  };
  struct ScriptedCounts {
    std::vector<engine::PerfCount> Counts;
    int ReadErrorFrom = -1;
    int ReadError = 0;
    int Reads = 0;
  };
  std::map<EventKey, int> EventOpenErrors;
  std::map<EventKey, ScriptedCounts> EventReads;
  std::map<int, int> MsrOpenErrors;
  std::map<std::pair<int, std::uint32_t>, ScriptedCounts> MsrReads;  // by CPU and register
  int OpenCounters = 0;                                              // handles open now
  // Windows' processor performance counter, collection after collection (the last again past the
  // end), and its efficiency classes.
  std::vector<engine::Readout<std::vector<engine::ProcessorPerformanceSample>>> Collections;
  int CollectionsTaken = 0;
  engine::Readout<std::vector<engine::CpuEfficiency>> EfficiencyAnswer =
      engine::Readout<std::vector<engine::CpuEfficiency>>::Missing("only on Windows");
  // CPUID leaves that answer otherwise on the CPU the thread is held on, by CPU.
  std::map<int, std::map<std::uint32_t, engine::CpuidRegisters>> LeavesOnCpu;

  // The core's load: by default 4 additions per simulated nanosecond.
  std::uint64_t AdditionsPerBlockCount = 100;
  std::function<void(std::uint64_t blocks)> Core;

  static engine::KernelTimeAdjustment Unsynchronized();

  static constexpr const char* kClockSourcePath = engine::kClockSourcePath;
  static constexpr const char* kAvailableClockSourcesPath = engine::kAvailableClockSourcesPath;
  // The kernel's clock source and the list it offers, as its files say them.
  void SetClockSource(const std::string& source) { Files[kClockSourcePath] = source + "\n"; }
  void SetAvailableClockSources(const std::string& list) {
    Files[kAvailableClockSourcesPath] = list + " \n";
  }
  // A Windows machine's facts, without Linux's files.
  void BecomeWindows();
  // A Windows machine whose processor declares an invariant counter, or does not.
  static ScriptedHost Windows(bool invariantCounter);
  // CPUID leaves that declare an invariant counter, and a hypervisor (leaf 1 keeps its counter).
  void DeclareInvariantCounter();
  void DeclareHypervisor();

  // The counter's reading at a simulated time.
  std::uint64_t CounterAt(std::int64_t nanoseconds) const;

  std::uint64_t ReadFencedCounter() override;
  std::uint64_t ReadFencedCounterWithCpu(int& cpu) override;
  // The CPU the thread runs on for the bracket under way, as Migrations script it.
  int RunningCpu();
  std::int64_t ReadClockNanoseconds() override;
  std::int64_t MonotonicNanoseconds() override;
  std::int64_t RealtimeNanoseconds() override;
  std::int64_t BoottimeNanoseconds() override;
  engine::CounterKind Counter() override { return CounterKindAnswer; }
  double DeclaredCounterHz() override { return DeclaredHz; }
  engine::CpuidRegisters Cpuid(std::uint32_t leaf) override;
  // The scripted machine is an x86 one: it has a counter when leaf 1 says so.
  bool HasCounter() override;
  int CurrentCpu() override;
  std::vector<int> Affinity() override;
  std::vector<int> PresentCpus() override { return Present.value_or(Cpus); }
  std::vector<int> OnlineCpus() override { return Online.value_or(Cpus); }
  bool SetAffinity(const std::vector<int>& cpus) override;
  void Exchange(int first, int second, int rounds, const engine::RoundTripSink& each) override;
  std::optional<std::string> ReadFile(const std::string& path) override;
  const engine::PvclockTimeInfo* PvclockRecord() override { return PvclockRecordAnswer; }
  engine::Readout<engine::PvclockScaling> Pvclock() override { return PvclockAnswer; }
  engine::Readout<engine::PerfTimeScaling> PerfPage() override { return PerfAnswer; }
  engine::Readout<engine::KernelClockReading> KernelClock() override;
  engine::Readout<std::string> KernelLog() override { return LogAnswer; }
  engine::Readout<engine::KernelTimeAdjustment> TimeAdjustment() override {
    return AdjustmentAnswer;
  }
  engine::SystemFacts Facts() override { return FactsAnswer; }
  engine::Readout<std::int64_t> PerformanceCounterHz() override { return PerformanceCounterAnswer; }
  engine::Readout<std::uint32_t> ProcessorMegahertz() override { return MegahertzAnswer; }
  void RunAddBlocks(std::uint64_t blocks) override;
  std::uint64_t AdditionsPerBlock() override { return AdditionsPerBlockCount; }
  int OpenCpuEvent(const engine::PerfEventSpec& event, int cpu) override;
  int ReadCpuEvent(int handle, engine::PerfCount& count) override;
  int OpenCpuMsr(int cpu) override;
  int ReadMsr(int handle, std::uint32_t reg, std::uint64_t& value) override;
  void CloseCounter(int handle) override;
  engine::Readout<std::vector<engine::ProcessorPerformanceSample>> ProcessorPerformance() override;
  engine::Readout<std::vector<engine::CpuEfficiency>> EfficiencyClasses() override {
    return EfficiencyAnswer;
  }

 private:
  // What each open handle reads: an event's key, or an msr file's CPU.
  struct Handle {
    bool Msr = false;
    EventKey Event;
    bool Open = false;
  };
  std::vector<Handle> handles_;
  int NewHandle(const Handle& handle);
  static int Next(ScriptedCounts& counts, engine::PerfCount& count);

  bool lastReadWasCounter_ = false;
  int counterReads_ = 0;
  int bracketsSinceHeld_ = 0;
};

}  // namespace testing_support
