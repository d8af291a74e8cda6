#pragma once
// What the kernel's files say about the clocks a measurement depends on: its clock source and the
// ones it could use, and its own frequency figure for the counter.

#include <string>

#include "tscrate/ClockContext.h"
#include "engine/kernel/FileReader.h"

namespace engine {

// The files read, named once.
inline constexpr const char* kClockSourcePath =
    "/sys/devices/system/clocksource/clocksource0/current_clocksource";
inline constexpr const char* kAvailableClockSourcesPath =
    "/sys/devices/system/clocksource/clocksource0/available_clocksource";
inline constexpr const char* kCpuinfoPath = "/proc/cpuinfo";
inline constexpr const char* kBaseFrequencyPath =
    "/sys/devices/system/cpu/cpu0/cpufreq/base_frequency";
inline constexpr const char* kMaxFrequencyPath =
    "/sys/devices/system/cpu/cpu0/cpufreq/cpuinfo_max_freq";
inline constexpr const char* kScalingDriverPath =
    "/sys/devices/system/cpu/cpu0/cpufreq/scaling_driver";

// The context as the kernel's files give it; what the processor declares (InvariantCounter,
// Hypervisor) is the machine's to add. Files that are missing or unreadable leave their fields
// empty.
tscrate::ClockContext ReadClockFiles(FileReader& files);

// current_clocksource alone; empty when unreadable. Quick where the whole context is not: the
// kernel's figure may come from /proc/cpuinfo, whose frequency lines the kernel samples on each
// read (milliseconds on some machines).
std::string ReadClockSource(FileReader& files);

// Whether the kernel's clock source is itself computed from the time-stamp counter, so that a
// measurement against it mostly returns the kernel's own calibration of the counter.
bool ClockSourceFollowsCounter(const std::string& clockSource);

}  // namespace engine
