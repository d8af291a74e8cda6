#pragma once
// The library's version: the one a caller compiled against (the macros) and the one it runs with
// (LibraryVersion). A shared library of the same major version keeps the interface of the headers.

#include "cpufreq/Export.h"

#define CPUFREQ_VERSION_MAJOR 1
#define CPUFREQ_VERSION_MINOR 0
#define CPUFREQ_VERSION_PATCH 0

namespace cpufreq {

struct Version {
  int Major = 0;
  int Minor = 0;
  int Patch = 0;
};

// The version of the library the program runs with.
CPUFREQ_API Version LibraryVersion() noexcept;

// The same as text, such as "1.0.0"; a string of static storage.
CPUFREQ_API const char* LibraryVersionText() noexcept;

}  // namespace cpufreq
