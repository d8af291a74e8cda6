#pragma once
// CPU numbers as the kernel writes them in sysfs ("0-3,5") and as a sentence names them.

#include <string>
#include <vector>

namespace engine {

// The CPUs of a list like "0-3,5\n", ascending and each once; empty when the text is empty or
// not such a list.
std::vector<int> ParseCpuList(const std::string& text);

// "CPU 3", "CPUs 0 and 1", "CPUs 0, 1 and 3".
std::string NameCpus(const std::vector<int>& cpus);
// The same with three or more CPUs in a row as a range, for lists that may be long: "CPUs 0 to
// 15", "CPUs 0, 1 and 4 to 7".
std::string NameCpuRanges(const std::vector<int>& cpus);

}  // namespace engine
