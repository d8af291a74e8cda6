#pragma once
// A timespec (what clock_gettime gives) in nanoseconds, written once.

#include <time.h>

#include <cstdint>

#include "engine/base/Units.h"

namespace engine {

inline std::int64_t NanosecondsOf(const timespec& time) {
  return static_cast<std::int64_t>(time.tv_sec) * kNanosecondsPerSecond + time.tv_nsec;
}

}  // namespace engine
