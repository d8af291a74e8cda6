#pragma once
// The engine's units, named once.

#include <cstdint>

namespace engine {

inline constexpr std::int64_t kNanosecondsPerSecond = 1000000000;
// The same for arithmetic in floating point: Hz are cycles per nanosecond times this.
inline constexpr double kNanosecondsPerSecondReal = 1.0e9;

}  // namespace engine
