#pragma once
// What the machine says about the clocks a measurement of the counter depends on: the kernel's
// clock source and whether it is computed from the counter, what the processor declares about
// its counter, the kernel's own frequency figure, whether the kernel marked the counter unstable,
// and how the kernel disciplines the system clock. Reading them changes nothing and needs no
// privilege, except the kernel log (see CounterUnstableMark).

#include <string>

#include "tscrate/Export.h"

namespace tscrate {

struct ClockContext {
  // The kernel's current clock source ("tsc", "kvm-clock", "hpet", ...); empty when unreadable.
  // On Windows "QueryPerformanceCounter", which follows the counter where the processor declares
  // it invariant.
  std::string ClockSource;
  // Whether that clock is itself computed from the counter (tsc; kvm-clock and xen, the
  // hypervisor's scaling of it; Hyper-V's TSC page), so that a measurement against it mostly
  // returns the kernel's own calibration of the counter.
  bool ClockFollowsCounter = false;
  // The processor declares a counter that runs at one rate in every power state (CPUID
  // 0x80000007, EDX bit 8).
  bool InvariantCounter = false;
  // A hypervisor runs this system (CPUID 1, ECX bit 31).
  bool Hypervisor = false;
  // The kernel's frequency figure (cpufreq's base or maximum frequency of cpu0, or cpu MHz of
  // /proc/cpuinfo), in whole kilohertz, and where it came from.
  bool KernelFrequencyAvailable = false;
  double KernelFrequencyHz = 0;
  std::string KernelFrequencySource;
  // The kernel's list of clock sources it could use; empty when unreadable.
  std::string AvailableClockSources;
  // Whether the system lists clock sources at all (Windows does not: its one clock is
  // ClockSource).
  bool ClockSourcesListed = true;
};

// Reads the context of this machine. Files that are missing or unreadable leave their fields
// empty. Never throws: a context with nothing in it when memory ran out.
TSCRATE_API ClockContext ReadClockContext() noexcept;

// The kernel's verdict on the counter as a clock, from its log.
struct CounterUnstableMark {
  bool LogRead = false;
  std::string LogUnavailable;  // why the log could not be read (it needs CAP_SYSLOG when
                               // kernel.dmesg_restrict is 1); empty when LogRead
  bool Marked = false;         // the kernel marked the counter unstable as a clock source
  std::string Line;            // the last such line, without its time stamp; only when Marked
};

// The kernel's log as read once (what dmesg shows), for the calls that search it, so that a
// program asking several of them reads it once.
struct KernelLog {
  bool Read = false;
  std::string Unavailable;  // why it could not be read (see LogUnavailable above); empty when Read
  std::string Text;         // the whole log buffer; only when Read
};

// Reads the kernel's log. Never throws: a log not read, with no reason, when memory ran out.
TSCRATE_API KernelLog ReadKernelLog() noexcept;

// Searches a log read by ReadKernelLog. Never throws.
TSCRATE_API CounterUnstableMark ReadCounterUnstableMark(const KernelLog& log) noexcept;
// Reads the kernel's log and searches it. Never throws.
TSCRATE_API CounterUnstableMark ReadCounterUnstableMark() noexcept;

// The kernel's discipline of the system clock (adjtimex): the system clock advances
// (TickMicroseconds / NominalTickMicroseconds + ScaledFrequencyPpm / 65536 * 1e-6) seconds per
// second of the raw clock CLOCK_MONOTONIC_RAW that MeasureRate counts.
struct TimeAdjustment {
  bool Available = false;
  std::string Unavailable;           // why the kernel could not be asked; empty when Available
  bool Synchronized = false;         // NTP or PTP keeps the system clock synchronized
  long ScaledFrequencyPpm = 0;       // the frequency correction in ppm times 65536 (timex.freq)
  long TickMicroseconds = 0;         // microseconds added per clock tick (timex.tick)
  long NominalTickMicroseconds = 0;  // the tick without correction: 1e6 / USER_HZ
};

// Asks the kernel. Never throws.
TSCRATE_API TimeAdjustment ReadTimeAdjustment() noexcept;

}  // namespace tscrate
