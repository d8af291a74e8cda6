/*
 * Simulates a machine whose time moves in fixed steps, so that a test can work out readings
 * beforehand. NowNanoseconds is the state behind the clocks and the counter: a read takes its
 * value from it and then moves it on by ReadNanoseconds. SetAffinity sets the hold that RunningCpu
 * and Cpuid answer by. Counter and clock reads share the bracket bookkeeping, so the order of
 * calls decides which stalls apply. Perf events and model-specific registers go through numbered
 * handles whose reads step through scripted lists.
 */
#include "tests/engine/ScriptedHost.h"

#include <algorithm>
#include <cerrno>

#include "engine/base/MeasureFailure.h"

namespace testing_support {

namespace {
using engine::kFeatureLeaf;
using engine::kTimeStampCounterBit;
constexpr std::uint64_t kCoreAdditionsPerNanosecond = 4;

bool Listed(const std::vector<int>& cpus, int cpu) {
  return std::find(cpus.begin(), cpus.end(), cpu) != cpus.end();
}
}  // namespace

engine::KernelTimeAdjustment ScriptedHost::Unsynchronized() {
  engine::KernelTimeAdjustment adjustment;
  adjustment.Synchronized = false;
  adjustment.TickMicroseconds = 10000;
  adjustment.NominalTickMicroseconds = 10000;
  return adjustment;
}

std::uint64_t ScriptedHost::CounterAt(std::int64_t nanoseconds) const {
  // With the default origin and rate, 10 ns reads 1000000 + 10 * 3 = 1000030. The rate covers the
  // time since 0, so changing CyclesPerNanosecond later makes the reading jump.
  return CounterOrigin + static_cast<std::uint64_t>(nanoseconds) * CyclesPerNanosecond;
}

std::uint64_t ScriptedHost::ReadFencedCounter() {
  const std::uint64_t reading = CounterAt(NowNanoseconds);
  NowNanoseconds += ReadNanoseconds;
  lastReadWasCounter_ = true;
  ++counterReads_;
  return reading;
}

engine::Readout<engine::KernelClockReading> ScriptedHost::KernelClock() {
  if (!KernelClockData) {
    return engine::Readout<engine::KernelClockReading>::Missing(
        "CLOCK_MONOTONIC is not the kernel's conversion of this counter here");
  }
  // The time is saved first because ReadFencedCounter moves it on; both halves of the reading then
  // belong to one instant. The call counts as a counter read, so it shifts the numbering of the
  // brackets after it.
  const std::int64_t at = NowNanoseconds;
  const std::uint64_t counter = ReadFencedCounter();
  return engine::Readout<engine::KernelClockReading>::Of(engine::KernelClockReading{
      counter, std::min(at, ClockStopsAtNanoseconds) + MonotonicMinusSimulated,
      static_cast<long double>(CyclesPerNanosecond) * 1e9L});
}

int ScriptedHost::RunningCpu() {
  const int held = Pinned ? CpuToPin : -1;
  int cpu = Pinned ? CpuToPin : CurrentCpu();
  // The loop runs on after a match, so the last matching entry wins. With the thread held on CPU
  // 1, an entry {1, 2, 3} leaves brackets 0 and 1 on CPU 1 and takes bracket 2 and later ones on
  // CPU 3.
  for (const Migration& m : Migrations) {
    if (m.Held == held && bracketsSinceHeld_ >= m.FromBracket) {
      cpu = m.To;
      if (m.TakesHeldOffline) {
        std::vector<int> online = OnlineCpus();
        online.erase(std::remove(online.begin(), online.end(), held), online.end());
        Online = online;
      }
    }
  }
  return cpu;
}

std::uint64_t ScriptedHost::ReadFencedCounterWithCpu(int& cpu) {
  // The CPU is settled before the bracket is counted, so the first closing read after a hold still
  // belongs to bracket 0.
  cpu = RunningCpu();
  const std::uint64_t reading = ReadFencedCounter();
  ++bracketsSinceHeld_;
  return reading;
}

std::int64_t ScriptedHost::ReadClockNanoseconds() {
  // Counter reads 2b and 2b + 1 open and close bracket b. After three counter reads the last has
  // index 2, which is even, so this clock read lies in bracket 1; after two, index 1 is a closing
  // read and no stall applies.
  const int opening = counterReads_ - 1;
  const bool inBracket = lastReadWasCounter_ && opening % 2 == 0;
  if (inBracket) {
    const auto stall = StalledBrackets.find(opening / 2);
    if (stall != StalledBrackets.end()) {
      NowNanoseconds += stall->second;
    }
    if (StallFromBracket >= 0 && opening / 2 >= StallFromBracket) {
      NowNanoseconds += StallFromNanoseconds;
    }
  }
  lastReadWasCounter_ = false;
  // The value is taken between the two kinds of stall: those above delay it, the one below delays
  // just the closing counter read. The cap holds back the reading alone, while NowNanoseconds runs
  // on.
  const std::int64_t reading = std::min(NowNanoseconds, ClockStopsAtNanoseconds);
  NowNanoseconds += ReadNanoseconds;
  if (inBracket) {
    const auto after = StalledAfterClock.find(opening / 2);
    if (after != StalledAfterClock.end()) {
      NowNanoseconds += after->second;
    }
  }
  return reading;
}

std::int64_t ScriptedHost::MonotonicNanoseconds() {
  const std::int64_t reading = NowNanoseconds + MonotonicMinusSimulated;
  NowNanoseconds += ReadNanoseconds;
  return reading;
}

std::int64_t ScriptedHost::RealtimeNanoseconds() {
  const std::int64_t reading = NowNanoseconds + MonotonicMinusSimulated + RealtimeMinusMonotonic;
  NowNanoseconds += ReadNanoseconds;
  return reading;
}

std::int64_t ScriptedHost::BoottimeNanoseconds() {
  const std::int64_t reading = NowNanoseconds + MonotonicMinusSimulated + BoottimeMinusMonotonic;
  NowNanoseconds += ReadNanoseconds;
  return reading;
}

std::optional<std::string> ScriptedHost::ReadFile(const std::string& path) {
  const auto found = Files.find(path);
  if (found == Files.end()) {
    return std::nullopt;
  }
  return found->second;
}

void ScriptedHost::BecomeWindows() {
  FactsAnswer.ReferenceClock = "QueryPerformanceCounter";
  FactsAnswer.ClockSourcesListed = false;
  FactsAnswer.KernelSources = false;
  FactsAnswer.SystemFigures = true;
  Files.clear();
}

ScriptedHost ScriptedHost::Windows(bool invariantCounter) {
  ScriptedHost host;
  host.BecomeWindows();
  if (invariantCounter) {
    host.DeclareInvariantCounter();
  }
  return host;
}

void ScriptedHost::DeclareInvariantCounter() {
  Leaves[engine::kExtendedRange].Eax =
      std::max(Leaves[engine::kExtendedRange].Eax, engine::kPowerManagementLeaf);
  Leaves[engine::kPowerManagementLeaf].Edx |= engine::kInvariantCounterBit;
}

void ScriptedHost::DeclareHypervisor() {
  Leaves[engine::kBasicRange].Eax = std::max(Leaves[engine::kBasicRange].Eax, kFeatureLeaf);
  // Listing leaf 1 ends the default answer Cpuid gives for it, so the counter bit has to be set
  // here or HasCounter would turn false.
  Leaves[kFeatureLeaf].Edx |= kTimeStampCounterBit;
  Leaves[kFeatureLeaf].Ecx |= engine::kHypervisorBit;
}

engine::CpuidRegisters ScriptedHost::Cpuid(std::uint32_t leaf) {
  // The held CPU's own leaves come first, one by one: a leaf it does not list falls back to Leaves
  // and then to the default.
  if (Pinned) {
    const auto cpu = LeavesOnCpu.find(CpuToPin);
    if (cpu != LeavesOnCpu.end()) {
      const auto own = cpu->second.find(leaf);
      if (own != cpu->second.end()) {
        return own->second;
      }
    }
  }
  const auto found = Leaves.find(leaf);
  if (found != Leaves.end()) {
    return found->second;
  }
  engine::CpuidRegisters none;
  if (leaf == kFeatureLeaf) {
    none.Edx = kTimeStampCounterBit;
  }
  return none;
}

bool ScriptedHost::HasCounter() {
  return (Cpuid(kFeatureLeaf).Edx & kTimeStampCounterBit) != 0;
}

int ScriptedHost::CurrentCpu() {
  // A thread runs on one of the CPUs it may use.
  if (CpuToPin < 0 || Pinned || Listed(Cpus, CpuToPin)) {
    return CpuToPin;
  }
  return Cpus.empty() ? -1 : Cpus.front();
}

std::vector<int> ScriptedHost::Affinity() {
  return Pinned ? std::vector<int>{CpuToPin} : Cpus;
}

bool ScriptedHost::SetAffinity(const std::vector<int>& cpus) {
  // A list of any length other than one, even an empty one, counts as giving the affinity back.
  // CpuToPin keeps its value, so the thread stays on the CPU it was last held on while Cpus lists
  // it.
  if (cpus.size() != 1) {
    ++RestoreCalls;
    Pinned = false;
    return true;
  }
  const int cpu = cpus.front();
  ++PinCalls;
  // Checked before the hold changes, so a refused call leaves an earlier hold in place, though
  // PinCalls has counted it.
  if (CpuToPin < 0 || Listed(Refused, cpu) || !Listed(Cpus, cpu)) {
    return false;
  }
  Moves.push_back(cpu);
  Pinned = true;
  bracketsSinceHeld_ = 0;
  CpuToPin = cpu;
  const auto rate = CyclesPerNanosecondOn.find(cpu);
  if (rate != CyclesPerNanosecondOn.end()) {
    CyclesPerNanosecond = rate->second;
  }
  return true;
}

void ScriptedHost::Exchange(int first, int second, int rounds, const engine::RoundTripSink& each) {
  Pairs.emplace_back(first, second);
  if (BeforeExchange) {
    BeforeExchange(first, second);
  }
  // Read after BeforeExchange, so that a CPU the hook takes offline fails this very exchange.
  const std::vector<int> online = OnlineCpus();
  for (const int cpu : {first, second}) {
    if (!Listed(online, cpu) || (cpu == second && Listed(Failing, second))) {
      throw engine::MeasureFailure(tscrate::MeasureError::CannotPin,
                                   "the thread could not be held on CPU " + std::to_string(cpu));
    }
  }
  std::uint64_t now = 1000000;
  for (int i = 0; i < rounds; ++i) {
    const auto [there, back] = Delays[static_cast<std::size_t>(i) % Delays.size()];
    // With the default delays and CPU 1 ahead of CPU 0 by 250, the first trip from 0 to 1 is sent
    // at 1000000, seen at 1000850 and answered at 1001200; the next leaves at 1001300.
    engine::RoundTrip trip;
    trip.SentFirst = now;
    trip.FirstCpu = first;
    const auto moved = SecondRunsOn.find(second);
    trip.SecondCpu = moved == SecondRunsOn.end() ? second : moved->second;
    // Each CPU's counter runs OffsetCycles ahead of CPU 0's.
    trip.SeenSecond = now + there + static_cast<std::uint64_t>(OffsetCycles[second]) -
                      static_cast<std::uint64_t>(OffsetCycles[first]);
    trip.AnsweredFirst = now + there + back;
    each(trip);
    now = trip.AnsweredFirst + GapCycles;
  }
}

void ScriptedHost::RunAddBlocks(std::uint64_t blocks) {
  // A Core callback replaces the default load whole, so it must move NowNanoseconds itself if the
  // blocks are to take time.
  if (Core) {
    Core(blocks);
    return;
  }
  NowNanoseconds +=
      static_cast<std::int64_t>(blocks * AdditionsPerBlockCount / kCoreAdditionsPerNanosecond);
}

int ScriptedHost::NewHandle(const Handle& handle) {
  handles_.push_back(handle);
  handles_.back().Open = true;
  ++OpenCounters;
  return static_cast<int>(handles_.size() - 1);
}

int ScriptedHost::Next(ScriptedCounts& counts, engine::PerfCount& count) {
  const int read = counts.Reads++;
  if (counts.ReadErrorFrom >= 0 && read >= counts.ReadErrorFrom) {
    return -counts.ReadError;
  }
  if (counts.Counts.empty()) {
    return -EIO;
  }
  // With two counts listed, reads 0, 1 and 2 take entries 0, 1 and 1.
  count =
      counts
          .Counts[std::min<std::size_t>(static_cast<std::size_t>(read), counts.Counts.size() - 1)];
  return 0;
}

int ScriptedHost::OpenCpuEvent(const engine::PerfEventSpec& event, int cpu) {
  const EventKey key{event.Type, event.Config, cpu};
  if (EventReads.count(key) == 0) {
    const auto refused = EventOpenErrors.find(key);
    return -(refused == EventOpenErrors.end() ? ENOENT : refused->second);
  }
  Handle handle;
  handle.Event = key;
  return NewHandle(handle);
}

int ScriptedHost::ReadCpuEvent(int handle, engine::PerfCount& count) {
  const Handle& open = handles_.at(static_cast<std::size_t>(handle));
  if (!open.Open || open.Msr) {
    return -EBADF;
  }
  // The position in the list belongs to the event, not to the handle, so reopening goes on where
  // the last read ended.
  return Next(EventReads[open.Event], count);
}

int ScriptedHost::OpenCpuMsr(int cpu) {
  const auto refused = MsrOpenErrors.find(cpu);
  if (refused != MsrOpenErrors.end()) {
    return -refused->second;
  }
  const bool any = std::any_of(MsrReads.begin(), MsrReads.end(),
                               [cpu](const auto& entry) { return entry.first.first == cpu; });
  if (!any) {
    return -ENOENT;
  }
  Handle handle;
  handle.Msr = true;
  handle.Event.Cpu = cpu;
  return NewHandle(handle);
}

int ScriptedHost::ReadMsr(int handle, std::uint32_t reg, std::uint64_t& value) {
  const Handle& open = handles_.at(static_cast<std::size_t>(handle));
  if (!open.Open || !open.Msr) {
    return -EBADF;
  }
  const auto found = MsrReads.find({open.Event.Cpu, reg});
  if (found == MsrReads.end()) {
    return -EIO;
  }
  engine::PerfCount count;
  const int error = Next(found->second, count);
  value = count.Value;
  return error;
}

void ScriptedHost::CloseCounter(int handle) {
  Handle& open = handles_.at(static_cast<std::size_t>(handle));
  // Closing a handle twice lowers OpenCounters once, so the count stays that of the handles still
  // open.
  if (open.Open) {
    open.Open = false;
    --OpenCounters;
  }
}

engine::Readout<std::vector<engine::ProcessorPerformanceSample>>
ScriptedHost::ProcessorPerformance() {
  if (Collections.empty()) {
    return engine::Readout<std::vector<engine::ProcessorPerformanceSample>>::Missing(
        "only on Windows");
  }
  const std::size_t at =
      std::min<std::size_t>(static_cast<std::size_t>(CollectionsTaken++), Collections.size() - 1);
  return Collections[at];
}

}  // namespace testing_support
