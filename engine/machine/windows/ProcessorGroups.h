#pragma once
// Windows numbers a processor by its group and its number in the group, and a group holds at most
// 64. The library numbers CPUs as one list, as Linux does: each group's processors follow those
// of the groups before it, counting every processor a group may hold, so that a CPU keeps its
// number while others of its group come and go.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace engine {

struct ProcessorGroup {
  int MaximumProcessors = 0;     // how many the group may hold (its numbers run from 0)
  std::uint64_t ActiveMask = 0;  // bit n set: processor n of the group is active
};

struct GroupProcessor {
  int Group = 0;
  int Number = 0;
};

// The processor groups as Windows describes them now; empty when it does not. Only on Windows.
std::vector<ProcessorGroup> WindowsProcessorGroups();

// Every active processor's CPU number, ascending.
std::vector<int> ActiveCpus(const std::vector<ProcessorGroup>& groups);
// The CPU number of a processor of a group; -1 when there is no such group or number.
int CpuNumber(const std::vector<ProcessorGroup>& groups, GroupProcessor processor);
// The group and number an instance of the performance counters' "Processor Information" names
// ("0,5": group 0, processor 5); empty for the totals ("_Total", "0,_Total") and anything else.
std::optional<GroupProcessor> ParseProcessorInstance(const std::string& instance);
// The group and number of a CPU number; empty when no group holds it.
std::optional<GroupProcessor> GroupOf(const std::vector<ProcessorGroup>& groups, int cpu);

}  // namespace engine
