/*
 * Checks how engine::ReadCoreTypesOf sorts a machine's CPUs into kinds of core, with a
 * ScriptedHost supplying what the hardware and the operating system would report. The tests script
 * one source at a time (sysfs files, CPUID leaves or Windows' efficiency classes), or nothing that
 * tells kinds apart, then compare the groups and the basis named for them. Groups are expected
 * fastest first, so the checks address them by index once the group count has been asserted.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/measure/CoreTypes.h"
#include "tests/engine/ScriptedHost.h"

namespace {

using testing_support::ScriptedHost;

// Both ends are included: Range(0, 15) holds 16 CPUs in ascending order, and a first above last
// gives an empty list.
std::vector<int> Range(int first, int last) {
  std::vector<int> cpus;
  for (int cpu = first; cpu <= last; ++cpu) {
    cpus.push_back(cpu);
  }
  return cpus;
}

// 8 performance cores of two threads each (CPUs 0 to 15) and 16 efficiency cores (16 to 31).
ScriptedHost HybridMachine() {
  ScriptedHost host;
  // Only the CPU list is set here; each test adds the evidence that tells the two kinds apart.
  host.Cpus = Range(0, 31);
  return host;
}

void ExpectEightPerformanceAndSixteenEfficiencyCores(const tscrate::CoreTypes& types,
                                                     const std::string& basis) {
  // A wrong count must stop here, since the checks below index Groups[0] and Groups[1]. ASSERT
  // returns from this helper alone, not from the calling test.
  ASSERT_EQ(types.Groups.size(), 2U) << basis;
  EXPECT_EQ(types.Basis, basis);
  EXPECT_EQ(types.Groups[0].Key, "performance");
  EXPECT_EQ(types.Groups[0].Cpus, Range(0, 15));
  EXPECT_EQ(types.Groups[1].Key, "efficiency");
  EXPECT_EQ(types.Groups[1].Cpus, Range(16, 31));
}

TEST(CoreTypes, GroupsAnIntelHybridByItsTwoPmus) {
  ScriptedHost host = HybridMachine();
  host.Files["/sys/devices/cpu_core/cpus"] = "0-15\n";
  host.Files["/sys/devices/cpu_atom/cpus"] = "16-31\n";
  ExpectEightPerformanceAndSixteenEfficiencyCores(engine::ReadCoreTypesOf(host),
                                                  "/sys/devices/cpu_core and cpu_atom");
  // The two files already list the CPUs of each kind, so the thread is never moved.
  EXPECT_EQ(host.PinCalls, 0);
}

TEST(CoreTypes, GroupsAnIntelHybridByCpuidOnEachCpuWhereThePmusAreMissing) {
  ScriptedHost host = HybridMachine();
  // The highest basic leaf must reach the core type leaf, and the hybrid bit must be set, for that
  // leaf to mean anything.
  host.Leaves[engine::kBasicRange].Eax = engine::kCoreTypeLeaf;
  host.Leaves[engine::kStructuredFeatureLeaf].Edx = engine::kHybridBit;
  for (int cpu = 0; cpu < 32; ++cpu) {
    // CPUID answers for the CPU that executes it, so the leaf is scripted per CPU. The core type
    // sits in the high bits of EAX, hence the shift.
    host.LeavesOnCpu[cpu][engine::kCoreTypeLeaf].Eax =
        (cpu < 16 ? engine::kPerformanceCoreType : engine::kAtomCoreType) << engine::kCoreTypeShift;
  }
  ExpectEightPerformanceAndSixteenEfficiencyCores(engine::ReadCoreTypesOf(host), "CPUID 0x1A");
  // Each CPU is visited once, in ascending order.
  EXPECT_EQ(host.Moves, Range(0, 31));
  EXPECT_FALSE(host.Pinned);  // the thread's affinity given back
}

TEST(CoreTypes, GroupsCpusOfOneCapacityAsOneKindFastestFirst) {
  ScriptedHost host;
  host.Cpus = Range(0, 7);
  for (int cpu = 0; cpu < 8; ++cpu) {
    // CPU numbers do not follow speed here: 0 to 3 are the slowest (446), 4 to 6 the fastest
    // (1024) and 7 lies between (871). Groups in CPU order would therefore fail the checks.
    host.Files["/sys/devices/system/cpu/cpu" + std::to_string(cpu) + "/cpu_capacity"] =
        cpu < 4   ? "446\n"
        : cpu < 7 ? "1024\n"
                  : "871\n";
  }
  const tscrate::CoreTypes types = engine::ReadCoreTypesOf(host);
  ASSERT_EQ(types.Groups.size(), 3U);
  EXPECT_EQ(types.Basis, "cpu_capacity");
  EXPECT_EQ(types.Groups[0].Name, "capacity 1024");
  EXPECT_EQ(types.Groups[0].Cpus, Range(4, 6));
  EXPECT_EQ(types.Groups[1].Key, "capacity_871");
  EXPECT_EQ(types.Groups[1].Cpus, std::vector<int>{7});
  EXPECT_EQ(types.Groups[2].Cpus, Range(0, 3));
}

TEST(CoreTypes, GroupsWindowsCoresByEfficiencyClass) {
  ScriptedHost host = ScriptedHost::Windows(true);
  host.Cpus = Range(0, 5);
  // Each pair is a CPU and its class. The higher class is the faster core, so class 1 with CPUs 0
  // and 1 comes first.
  host.EfficiencyAnswer = engine::Readout<std::vector<engine::CpuEfficiency>>::Of(
      {{0, 1}, {1, 1}, {2, 0}, {3, 0}, {4, 0}, {5, 0}});
  const tscrate::CoreTypes types = engine::ReadCoreTypesOf(host);
  ASSERT_EQ(types.Groups.size(), 2U);
  EXPECT_EQ(types.Basis, "Windows' efficiency class");
  EXPECT_EQ(types.Groups[0].Key, "efficiency_class_1");
  EXPECT_EQ(types.Groups[0].Cpus, Range(0, 1));
  EXPECT_EQ(types.Groups[1].Cpus, Range(2, 5));
}

// One kind, however it is said (or not at all), is one group that says nothing of it.
TEST(CoreTypes, AMachineOfOneKindIsOneGroupAndSaysNothing) {
  struct Row {
    const char* What;
    const char* Capacity;  // of every CPU; null: no file
    bool HybridPmuHalf;    // only cpu_core listed
  };
  const Row rows[] = {
      {"no files", nullptr, false},
      {"one capacity", "1024\n", false},
      {"garbage capacity", "big\n", false},
      {"only cpu_core", nullptr, true},
  };
  for (const Row& row : rows) {
    ScriptedHost host;
    host.Cpus = Range(0, 14);
    // A null capacity ends the loop before its first pass, leaving no capacity file.
    for (int cpu = 0; cpu < 15 && row.Capacity != nullptr; ++cpu) {
      host.Files["/sys/devices/system/cpu/cpu" + std::to_string(cpu) + "/cpu_capacity"] =
          row.Capacity;
    }
    if (row.HybridPmuHalf) {
      host.Files["/sys/devices/cpu_core/cpus"] = "0-14\n";
    }
    const tscrate::CoreTypes types = engine::ReadCoreTypesOf(host);
    ASSERT_EQ(types.Groups.size(), 1U) << row.What;
    EXPECT_EQ(types.Groups[0].Key, "all") << row.What;
    EXPECT_EQ(types.Groups[0].Cpus, Range(0, 14)) << row.What;
    EXPECT_EQ(types.Basis, "") << row.What;
  }
}

}  // namespace
