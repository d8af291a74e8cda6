#pragma once
// What the kernel publishes about each core's clock, read and checked: the cpufreq figures in kHz,
// and the descriptions of perf's PMUs and their events. Each read gives its value, or the reason it
// is refused, in a sentence for a user.

#include <cstdint>
#include <string>

#include "engine/base/Readout.h"
#include "engine/kernel/FileReader.h"

namespace engine {

// perf's msr PMU, whose events read the APERF and MPERF registers of a CPU.
inline constexpr const char* kMsrPmuPath = "/sys/bus/event_source/devices/msr";
// Intel hybrid processors' two PMUs, each listing the CPUs of its kind of core.
inline constexpr const char* kPerformanceCorePmuCpus = "/sys/devices/cpu_core/cpus";
inline constexpr const char* kEfficiencyCorePmuCpus = "/sys/devices/cpu_atom/cpus";
inline constexpr const char* kPerfParanoidPath = "/proc/sys/kernel/perf_event_paranoid";

// The cpufreq files this program reads, each in kHz.
inline constexpr const char* kAverageFrequencyFile = "cpuinfo_avg_freq";
inline constexpr const char* kCurrentFrequencyFile = "scaling_cur_freq";

// /sys/devices/system/cpu/cpufreq/policyN/<file>, and the CPUs that policy covers.
std::string CpufreqPolicyPath(int policy, const std::string& file);

// A cpufreq figure's text ("3400000\n"), in Hz: whole kHz, between 1 MHz and 20 GHz; what is
// empty, not a whole number or outside that range is refused, quoting the text.
Readout<double> ParseKilohertzFigure(const std::string& text);

// A PMU's type (its "type" file) and an event of it (the file events/<name>, "event=0x01"), as
// perf_event_open takes them: the event's config. Only the "event" term is understood, which is
// all that perf's msr PMU writes; a description with other terms is refused.
Readout<std::uint32_t> ReadPmuType(FileReader& files, const std::string& pmu);
Readout<std::uint64_t> ReadPmuEvent(FileReader& files, const std::string& pmu,
                                    const std::string& event);

// The system's perf_event_paranoid, for a sentence on what a refusal of a CPU's event needs;
// empty when it cannot be read.
std::string PerfParanoidSetting(FileReader& files);

}  // namespace engine
