#include "engine/machine/windows/ProcessorGroups.h"

#include <charconv>

namespace engine {

namespace {

constexpr int kMostPerGroup = 64;

int Width(const ProcessorGroup& group) {
  return group.MaximumProcessors < 0               ? 0
         : group.MaximumProcessors > kMostPerGroup ? kMostPerGroup
                                                   : group.MaximumProcessors;
}

}  // namespace

std::vector<int> ActiveCpus(const std::vector<ProcessorGroup>& groups) {
  std::vector<int> cpus;
  int first = 0;
  for (const ProcessorGroup& group : groups) {
    for (int number = 0; number < Width(group); ++number) {
      if ((group.ActiveMask >> number & 1U) != 0) {
        cpus.push_back(first + number);
      }
    }
    first += Width(group);
  }
  return cpus;
}

int CpuNumber(const std::vector<ProcessorGroup>& groups, GroupProcessor processor) {
  if (processor.Group < 0 || processor.Group >= static_cast<int>(groups.size())) {
    return -1;
  }
  int first = 0;
  for (int g = 0; g < processor.Group; ++g) {
    first += Width(groups[static_cast<std::size_t>(g)]);
  }
  const int width = Width(groups[static_cast<std::size_t>(processor.Group)]);
  return processor.Number >= 0 && processor.Number < width ? first + processor.Number : -1;
}

std::optional<GroupProcessor> GroupOf(const std::vector<ProcessorGroup>& groups, int cpu) {
  if (cpu < 0) {
    return std::nullopt;
  }
  int first = 0;
  for (std::size_t g = 0; g < groups.size(); ++g) {
    const int width = Width(groups[g]);
    if (cpu < first + width) {
      return GroupProcessor{static_cast<int>(g), cpu - first};
    }
    first += width;
  }
  return std::nullopt;
}

std::optional<GroupProcessor> ParseProcessorInstance(const std::string& instance) {
  const std::size_t comma = instance.find(',');
  if (comma == std::string::npos) {
    return std::nullopt;
  }
  GroupProcessor processor;
  const char* const end = instance.data() + instance.size();
  const auto group = std::from_chars(instance.data(), instance.data() + comma, processor.Group);
  const auto number = std::from_chars(instance.data() + comma + 1, end, processor.Number);
  if (comma == 0 || group.ec != std::errc{} || group.ptr != instance.data() + comma ||
      number.ec != std::errc{} || number.ptr != end || comma + 1 == instance.size() ||
      processor.Group < 0 || processor.Number < 0) {
    return std::nullopt;
  }
  return processor;
}

}  // namespace engine
