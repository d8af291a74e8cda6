/*
 * Gives the library's version, fixed at compile time by three macros, as numbers and as one string
 * literal.
 */
#include "tscrate/Version.h"

#define CPUFREQ_TEXT(x) #x
// The extra macro level expands the arguments before # quotes them: 1, 2 and 3 give "1.2.3", not
// the macros' names.
#define TSCRATE_VERSION_TEXT(major, minor, patch) \
  CPUFREQ_TEXT(major) "." CPUFREQ_TEXT(minor) "." CPUFREQ_TEXT(patch)

namespace tscrate {

Version LibraryVersion() noexcept {
  return Version{TSCRATE_VERSION_MAJOR, TSCRATE_VERSION_MINOR, TSCRATE_VERSION_PATCH};
}

const char* LibraryVersionText() noexcept {
  return TSCRATE_VERSION_TEXT(TSCRATE_VERSION_MAJOR, TSCRATE_VERSION_MINOR, TSCRATE_VERSION_PATCH);
}

}  // namespace tscrate
