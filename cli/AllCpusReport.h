#pragma once
// The --all-cpus findings in text and JSON.

#include <string>
#include <utility>
#include <vector>

#include "cli/AllCpus.h"

namespace cli {

std::string TextAllCpus(const AllCpusFindings& findings, long double seconds);

// The JSON document's member "all_cpus", as a name and a value.
std::pair<std::string, std::string> JsonAllCpusMember(const AllCpusFindings& findings);

}  // namespace cli
