#pragma once
// Two things of the processor and the scheduler that the clocks' lock-free reader needs inline,
// kept here with the rest of the machine.

#include <cstdint>
#include <thread>

#include "tscrate/Platform.h"

namespace engine {

// Gives the CPU to another thread: a reader waiting for a writer that may have been preempted.
inline void YieldToOtherThreads() noexcept {
  std::this_thread::yield();
}

// 0, computed from value, so that an address built with it depends on value: on x86-64 a load
// from that address cannot be taken before value is known. Elsewhere plainly 0.
inline std::uint64_t ZeroAfter(std::uint64_t value) noexcept {
#if TSCRATE_X86_64
  asm("and $0, %0" : "+r"(value));
  return value;
#else
  static_cast<void>(value);
  return 0;
#endif
}

}  // namespace engine
