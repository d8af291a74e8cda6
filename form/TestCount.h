#pragma once
// Counting the ticks of a timed run.

#include <cstdint>

// The count after one more tick. It wraps round as a 32-bit counter does, so that a run left
// going for 2^31 ticks stays well defined.
inline std::int32_t NextTestCount(std::int32_t count) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(count) + 1u);
}
