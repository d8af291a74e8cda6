/*
 * Sorts the present CPUs into groups of like cores, faster kinds first. Each source function
 * returns a map from CPU to rank, where a higher rank means a faster kind and a CPU it can't place
 * is left out. ReadCoreTypesOf tries the sources in a fixed order and hands the first map holding
 * two different ranks to Grouped, which names and orders the groups. When no source tells kinds
 * apart, all CPUs form one group.
 */
#include "engine/measure/CoreTypes.h"

#include <algorithm>
#include <functional>
#include <map>

#include "engine/kernel/CoreClockFiles.h"
#include "engine/kernel/CpuList.h"
#include "engine/machine/PinnedThread.h"

namespace engine {

namespace {

// Below the ranks of 0 and up that the kernel sources give, so the descending map puts this group
// last.
constexpr int kUnknownKind = -1;

struct Kind {
  std::string Key;
  std::string Name;
};

// Groups from each CPU's kind, ranked: the higher rank first (the faster kind). CPUs of no known
// kind form a group of their own, last.
tscrate::CoreTypes Grouped(const std::vector<int>& cpus, const std::map<int, int>& rankOf,
                           const std::function<Kind(int)>& kindOfRank, const std::string& basis) {
  std::map<int, std::vector<int>, std::greater<>> byRank;
  for (const int cpu : cpus) {
    // Only CPUs in cpus are placed, so a ranked CPU missing from that list is dropped. With cpus 0
    // to 3 and ranks {0:1, 1:1, 2:0}, the groups are {0, 1}, {2} and the unknown {3}.
    const auto found = rankOf.find(cpu);
    byRank[found == rankOf.end() ? kUnknownKind : found->second].push_back(cpu);
  }
  tscrate::CoreTypes types;
  for (auto& [rank, members] : byRank) {
    const Kind kind =
        rank == kUnknownKind ? Kind{"unknown", "CPUs of no known kind"} : kindOfRank(rank);
    types.Groups.push_back(tscrate::CoreGroup{kind.Key, kind.Name, std::move(members)});
  }
  types.Basis = basis;
  return types;
}

// False for an empty map, since the lambda that dereferences begin() then never runs. Unranked
// CPUs don't count as a kind.
bool SeveralKinds(const std::map<int, int>& rankOf) {
  return std::any_of(rankOf.begin(), rankOf.end(),
                     [&](const auto& entry) { return entry.second != rankOf.begin()->second; });
}

Kind HybridKind(int rank) {
  return rank == 1 ? Kind{"performance", "performance cores"}
                   : Kind{"efficiency", "efficiency cores"};
}

std::map<int, int> FromHybridPmus(Host& host) {
  std::map<int, int> rankOf;
  const std::vector<int> performance =
      ParseCpuList(host.ReadFile(kPerformanceCorePmuCpus).value_or(""));
  const std::vector<int> efficiency =
      ParseCpuList(host.ReadFile(kEfficiencyCorePmuCpus).value_or(""));
  // One list alone can't tell two kinds apart, so the result stays empty and the next source is
  // tried.
  if (performance.empty() || efficiency.empty()) {
    return rankOf;
  }
  for (const int cpu : efficiency) {
    rankOf[cpu] = 0;
  }
  for (const int cpu : performance) {
    rankOf[cpu] = 1;
  }
  return rankOf;
}

// CPUID answers for the CPU that runs it, so the thread is held on each CPU in turn.
std::map<int, int> FromCoreTypeLeaf(Host& host, const std::vector<int>& cpus) {
  std::map<int, int> rankOf;
  const std::uint32_t highest = host.Cpuid(kBasicRange).Eax;
  // The range check comes first, so neither leaf 7 nor leaf 0x1A is asked of a processor whose
  // basic leaves end below them.
  if (host.Counter() != CounterKind::TimeStampCounter || highest < kCoreTypeLeaf ||
      (host.Cpuid(kStructuredFeatureLeaf).Edx & kHybridBit) == 0) {
    return rankOf;
  }
  for (const int cpu : cpus) {
    const PinnedThread held(host, cpu);
    // Without the hold, CPUID would describe some other CPU, so this one stays unranked.
    if (held.Cpu() != cpu) {
      continue;
    }
    // The shift leaves the top byte: 0x40000001 becomes 0x40, a performance core.
    const std::uint32_t type = host.Cpuid(kCoreTypeLeaf).Eax >> kCoreTypeShift;
    if (type == kPerformanceCoreType) {
      rankOf[cpu] = 1;
    } else if (type == kAtomCoreType) {
      rankOf[cpu] = 0;
    }
  }
  return rankOf;
}

std::map<int, int> FromCapacities(Host& host, const std::vector<int>& cpus) {
  std::map<int, int> rankOf;
  for (const int cpu : cpus) {
    const std::optional<std::string> text =
        ReadFirstLine(host, "/sys/devices/system/cpu/cpu" + std::to_string(cpu) + "/cpu_capacity");
    // all_of accepts an empty string, hence the separate test. Nine digits at most, 999999999, fit
    // an int, so stoi can't throw.
    if (!text || text->empty() ||
        !std::all_of(text->begin(), text->end(), [](char c) { return c >= '0' && c <= '9'; }) ||
        text->size() > 9) {
      continue;
    }
    rankOf[cpu] = std::stoi(*text);
  }
  return rankOf;
}

std::map<int, int> FromEfficiencyClasses(Host& host) {
  std::map<int, int> rankOf;
  const Readout<std::vector<CpuEfficiency>> classes = host.EfficiencyClasses();
  for (const CpuEfficiency& cpu : classes.Value.value_or(std::vector<CpuEfficiency>{})) {
    rankOf[cpu.Cpu] = cpu.Class;
  }
  return rankOf;
}

}  // namespace

tscrate::CoreTypes ReadCoreTypesOf(Host& host) {
  const std::vector<int> cpus = host.PresentCpus();
  if (cpus.empty()) {
    return {};
  }
  // Each source replaces the whole map, so ranks from different scales never mix.
  std::map<int, int> rankOf;
  if (host.Facts().KernelSources) {
    rankOf = FromHybridPmus(host);
    if (SeveralKinds(rankOf)) {
      return Grouped(cpus, rankOf, HybridKind, "/sys/devices/cpu_core and cpu_atom");
    }
    rankOf = FromCoreTypeLeaf(host, cpus);
    if (SeveralKinds(rankOf)) {
      return Grouped(cpus, rankOf, HybridKind, "CPUID 0x1A");
    }
    rankOf = FromCapacities(host, cpus);
    if (SeveralKinds(rankOf)) {
      return Grouped(
          cpus, rankOf,
          [](int capacity) {
            return Kind{"capacity_" + std::to_string(capacity),
                        "capacity " + std::to_string(capacity)};
          },
          "cpu_capacity");
    }
  } else {
    rankOf = FromEfficiencyClasses(host);
    if (SeveralKinds(rankOf)) {
      return Grouped(
          cpus, rankOf,
          [](int efficiency) {
            return Kind{"efficiency_class_" + std::to_string(efficiency),
                        "efficiency class " + std::to_string(efficiency)};
          },
          "Windows' efficiency class");
    }
  }
  // Basis stays unset here, as no source decided the grouping.
  tscrate::CoreTypes one;
  one.Groups.push_back(tscrate::CoreGroup{"all", "all CPUs", cpus});
  return one;
}

}  // namespace engine
