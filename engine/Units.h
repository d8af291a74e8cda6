#pragma once
// The engine's units, named once.

#include <cstdint>

namespace engine {

inline constexpr std::int64_t kNanosecondsPerSecond = 1000000000;

}  // namespace engine
