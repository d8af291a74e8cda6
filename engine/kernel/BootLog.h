#pragma once
// What the kernel's log says about the time-stamp counter: the kernel's calibration of its rate
// and whether the kernel gave up on it as a clock.

#include <optional>
#include <string>

namespace engine {

struct BootCalibration {
  long double Megahertz = 0;
  std::string Line;  // the log line it came from, without its time stamp
};

// The counter's calibration in the log: the last "tsc: Refined TSC clocksource calibration:
// X MHz" line, or failing that the last "tsc: Detected X MHz processor" line.
std::optional<BootCalibration> CalibrationIn(const std::string& log);

// The last line in which the kernel marked the counter unstable ("tsc: Marking TSC unstable due
// to ..."), without its time stamp.
std::optional<std::string> UnstableMarkIn(const std::string& log);

}  // namespace engine
