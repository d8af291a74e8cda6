#include "cpufreq/Version.h"

#define CPUFREQ_TEXT(x) #x
#define CPUFREQ_VERSION_TEXT(major, minor, patch) \
  CPUFREQ_TEXT(major) "." CPUFREQ_TEXT(minor) "." CPUFREQ_TEXT(patch)

namespace cpufreq {

Version LibraryVersion() noexcept {
  return Version{CPUFREQ_VERSION_MAJOR, CPUFREQ_VERSION_MINOR, CPUFREQ_VERSION_PATCH};
}

const char* LibraryVersionText() noexcept {
  return CPUFREQ_VERSION_TEXT(CPUFREQ_VERSION_MAJOR, CPUFREQ_VERSION_MINOR, CPUFREQ_VERSION_PATCH);
}

}  // namespace cpufreq
