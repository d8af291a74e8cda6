#pragma once
// The progress line on a terminal: each drawing starts with kClearLine, which moves to the start
// of the line and clears it, so a shorter text leaves nothing of a longer one behind, and the
// line is cleared the same way once the work is done or interrupted.

#include <chrono>
#include <functional>

namespace cli {

inline constexpr char kClearLine[] = "\r\033[K";

// What a progress line that tells the time left reads the time from: the steady clock, or a
// test's script.
using SteadyNow = std::function<std::chrono::steady_clock::time_point()>;
inline std::chrono::steady_clock::time_point SteadyClockNow() {
  return std::chrono::steady_clock::now();
}

}  // namespace cli
