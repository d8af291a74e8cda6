#pragma once
// The library's version: the one a caller compiled against (the macros) and the one it runs with
// (LibraryVersion). A shared library of the same major version keeps the interface of the headers.

#include "tscrate/Export.h"

#define TSCRATE_VERSION_MAJOR 1
#define TSCRATE_VERSION_MINOR 0
#define TSCRATE_VERSION_PATCH 0

namespace tscrate {

struct Version {
  int Major = 0;
  int Minor = 0;
  int Patch = 0;
};

// The version of the library the program runs with.
TSCRATE_API Version LibraryVersion() noexcept;

// The same as text, such as "1.0.0"; a string of static storage.
TSCRATE_API const char* LibraryVersionText() noexcept;

}  // namespace tscrate
