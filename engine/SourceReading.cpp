/*
 * Gathers the figures the machine gives for the counter's rate into one list. ReadSources calls
 * the builders in a fixed order; each entry starts from a name and a description and is finished
 * either with a rate and its resolution or with the reason why there is none, so an unreadable
 * source still keeps its place. The resolution is how far the rate moves when the figure behind it
 * changes by one unit. ClockScalingNote works apart from this, from the clock source's name.
 */
#include "engine/SourceReading.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/BootLog.h"
#include "engine/CheckedMath.h"
#include "engine/Units.h"

namespace engine {

namespace {

using cpufreq::RateSource;

constexpr long double kTwoTo32 = 4294967296.0L;
constexpr long double kHzPerKilohertz = 1.0e3L;
constexpr long double kHzPerMegahertz = 1.0e6L;

constexpr std::uint32_t kBasicRange = 0;
constexpr std::uint32_t kCrystalLeaf = 0x15;
constexpr std::uint32_t kFrequencyLeaf = 0x16;
constexpr std::uint32_t kHypervisorRange = 0x40000000;
constexpr std::uint32_t kHypervisorTimingLeaf = 0x40000010;

// The prefix, at most eight hex digits and the terminator take 11 bytes, so 16 are enough.
std::string Hex(std::uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%x", value);
  return text;
}

RateSource Named(std::string key, std::string name, std::string description) {
  RateSource source;
  source.Key = std::move(key);
  source.Name = std::move(name);
  source.Description = std::move(description);
  return source;
}

// Sets only the reason; availability and rate stay as they were in the source passed in.
RateSource Missing(RateSource source, std::string reason) {
  source.Unavailable = std::move(reason);
  return source;
}

RateSource With(RateSource source, long double hz, long double resolutionHz) {
  source.Available = true;
  source.Hz = static_cast<double>(hz);
  source.ResolutionHz = static_cast<double>(resolutionHz);
  return source;
}

RateSource PvclockSource(Host& machine, const ClockContext& context) {
  RateSource source;
  source.Key = "pvclock";
  source.Name = "pvclock page";
  source.ClockScaling = context.ClockSource == "kvm-clock";
  source.Description =
      std::string("the hypervisor's scaling of the counter (tsc_to_system_mul, tsc_shift)") +
      (source.ClockScaling ? ", kvm-clock's own conversion" : "");
  const auto read = machine.Pvclock();
  if (!read.Value) {
    return Missing(source, read.Reason);
  }
  const long double hz = PvclockRateHz(*read.Value);
  // One step of the multiplier moves the rate by about hz / Mul: 2 GHz with Mul 2147483648
  // resolves to about 0.93 Hz.
  return With(source, hz, hz / read.Value->Mul);
}

RateSource PerfSource(Host& machine, const ClockContext& context) {
  RateSource source;
  source.Key = "perf_page";
  source.Name = "perf page";
  source.ClockScaling = context.ClockSource == "tsc";
  source.Description =
      std::string(
          "the kernel's scaling of the counter for its scheduler clock (time_mult, "
          "time_shift), from the same calibration as the tsc clock source") +
      (source.ClockScaling ? ", the clock source's conversion" : "");
  const auto read = machine.PerfPage();
  if (!read.Value) {
    return Missing(source, read.Reason);
  }
  const long double hz = PerfRateHz(*read.Value);
  return With(source, hz, hz / read.Value->Mult);
}

bool NoCpuid(const CpuidRegisters& r) {
  return r.Eax == 0 && r.Ebx == 0 && r.Ecx == 0 && r.Edx == 0;
}

// Returns three entries on every path, in the order crystal, base, hypervisor. A leaf that holds a
// figure is asked only when its range reaches that far: Intel processors answer a leaf beyond the
// range with the data of the highest basic leaf, which could pass for a frequency.
std::vector<RateSource> CpuidSources(Host& machine, const ClockContext& context) {
  RateSource crystal = Named("cpuid_15", "CPUID 0x15",
                             "crystal clock times the counter's ratio to it (ECX * EBX / EAX)");
  RateSource base = Named("cpuid_16", "CPUID 0x16", "the processor's base frequency (EAX, MHz)");
  RateSource hypervisor =
      Named("cpuid_40000010", "CPUID 0x40000010", "the hypervisor's counter frequency (EAX, kHz)");
  std::vector<RateSource> sources;

  // Every x86 processor names its vendor in leaf 0, and a hypervisor its own in 0x40000000:
  // nothing in either is a processor without CPUID (the Host answers zeros off x86-64).
  if (NoCpuid(machine.Cpuid(kBasicRange)) && NoCpuid(machine.Cpuid(kHypervisorRange))) {
    for (const RateSource& source : {crystal, base, hypervisor}) {
      sources.push_back(Missing(source, "no CPUID: not an x86 processor"));
    }
    return sources;
  }
  const std::uint32_t highestBasic = machine.Cpuid(kBasicRange).Eax;
  if (highestBasic < kCrystalLeaf) {
    sources.push_back(
        Missing(crystal, "leaf 0x15 not reported (highest leaf " + Hex(highestBasic) + ")"));
  } else {
    const auto r = machine.Cpuid(kCrystalLeaf);
    // EAX divides the ratio and EBX multiplies it, so a zero in either leaves no rate to compute.
    // ECX is tested apart because a processor may report the ratio without the crystal's
    // frequency.
    if (r.Eax == 0 || r.Ebx == 0) {
      sources.push_back(Missing(crystal, "leaf 0x15 gives no counter-to-crystal ratio"));
    } else if (r.Ecx == 0) {
      sources.push_back(Missing(crystal, "leaf 0x15 gives no crystal frequency"));
    } else {
      // With EAX 2, EBX 250 and ECX 24,000,000 the ratio is 125 and the rate 3 GHz. ECX counts
      // whole Hz, so one step of it moves the rate by the ratio, here 125 Hz.
      const long double ratio = static_cast<long double>(r.Ebx) / r.Eax;
      sources.push_back(With(crystal, r.Ecx * ratio, ratio));
    }
  }
  if (highestBasic < kFrequencyLeaf) {
    sources.push_back(
        Missing(base, "leaf 0x16 not reported (highest leaf " + Hex(highestBasic) + ")"));
  } else {
    // The frequency is in the low 16 bits alone, so the upper ones are masked off. 0x0bb8 is 3000
    // MHz, known to the nearest step of 1 MHz.
    const std::uint32_t megahertz = machine.Cpuid(kFrequencyLeaf).Eax & 0xffffu;
    if (megahertz == 0) {
      sources.push_back(Missing(base, "leaf 0x16 gives no base frequency"));
    } else {
      sources.push_back(With(base, megahertz * kHzPerMegahertz, kHzPerMegahertz));
    }
  }
  if (!context.Cpu.Hypervisor) {
    sources.push_back(Missing(hypervisor, "not running under a hypervisor"));
  } else {
    const auto range = machine.Cpuid(kHypervisorRange);
    // The signature is 12 bytes in the order EBX, ECX, EDX. The thirteenth byte stays 0 and ends
    // the string; a name padded with zeros ends at its first one.
    char signature[13] = {};
    std::memcpy(signature, &range.Ebx, 4);
    std::memcpy(signature + 4, &range.Ecx, 4);
    std::memcpy(signature + 8, &range.Edx, 4);
    std::string name;
    for (const char c : std::string(signature)) {
      name += (c >= 0x20 && c < 0x7f) ? c : '?';
    }
    while (!name.empty() && name.back() == ' ') {
      name.pop_back();
    }
    // This is also 0 when the leaf is not offered, so the range has to be tested before the value
    // for the reason to be the right one.
    const std::uint32_t kilohertz =
        range.Eax >= kHypervisorTimingLeaf ? machine.Cpuid(kHypervisorTimingLeaf).Eax : 0;
    if (range.Eax < kHypervisorTimingLeaf) {
      sources.push_back(Missing(hypervisor, "the hypervisor (\"" + name +
                                                "\") does not offer leaf 0x40000010 (highest "
                                                "leaf " +
                                                Hex(range.Eax) + ")"));
    } else if (kilohertz == 0) {
      sources.push_back(Missing(hypervisor, "leaf 0x40000010 gives no counter frequency"));
    } else {
      sources.push_back(With(hypervisor, kilohertz * kHzPerKilohertz, kHzPerKilohertz));
    }
  }
  return sources;
}

RateSource KernelFigureSource(const ClockContext& context) {
  RateSource source = Named("kernel_figure", "kernel's figure", context.KernelFrequencySource);
  if (!context.KernelFrequencyHz) {
    source.Description = "cpufreq's base or maximum frequency, or cpu MHz of /proc/cpuinfo";
    return Missing(source, "none of the kernel's frequency files is readable");
  }
  // Every one of the files gives whole kilohertz.
  return With(source, *context.KernelFrequencyHz, kHzPerKilohertz);
}

RateSource BootLogSource(const Readout<std::string>& kernelLog) {
  RateSource source = Named("boot_log", "boot log", "the kernel's calibration at boot");
  if (!kernelLog.Value) {
    return Missing(source, kernelLog.Reason);
  }
  const auto calibration = CalibrationIn(*kernelLog.Value);
  if (!calibration) {
    return Missing(source,
                   "no calibration line in the kernel log (it may have been overwritten since "
                   "boot)");
  }
  source.Description += ": \"" + calibration->Line + "\"";
  // The line prints whole kilohertz as MHz with three decimals.
  return With(source, calibration->Megahertz * kHzPerMegahertz, kHzPerKilohertz);
}

}  // namespace

// The shift enters negated: shifting the cycles left by one doubles the nanoseconds per cycle and
// so halves the rate. Mul 2147483648 gives 2 GHz with Shift 0 and 4 GHz with Shift -1.
long double PvclockRateHz(const PvclockScaling& scaling) {
  const long double unshifted = Divide(static_cast<long double>(kNanosecondsPerSecond) * kTwoTo32,
                                       static_cast<long double>(scaling.Mul));
  return std::ldexp(unshifted, -scaling.Shift);
}

// This shift divides the product of cycles and Mult, so it raises the rate: Shift 31 with Mult
// 1073741824 gives 1e9 * 2, or 2 GHz.
long double PerfRateHz(const PerfTimeScaling& scaling) {
  return Divide(std::ldexp(static_cast<long double>(kNanosecondsPerSecond), scaling.Shift),
                static_cast<long double>(scaling.Mult));
}

std::vector<RateSource> ReadSources(Host& machine, const ClockContext& context,
                                    const Readout<std::string>& kernelLog) {
  std::vector<RateSource> sources;
  sources.push_back(PvclockSource(machine, context));
  sources.push_back(PerfSource(machine, context));
  // The returned vector lives until the loop ends, so its entries can be moved out instead of
  // copied.
  for (RateSource& source : CpuidSources(machine, context)) {
    sources.push_back(std::move(source));
  }
  sources.push_back(KernelFigureSource(context));
  sources.push_back(BootLogSource(kernelLog));
  return sources;
}

// An empty name has to be caught before ClockSourceFollowsCounter is asked, or an unreadable clock
// source could be described by one of the sentences meant for a known one.
std::string ClockScalingNote(const ClockContext& context) {
  if (context.ClockSource == "kvm-clock" || context.ClockSource == "tsc") {
    return "";
  }
  if (context.ClockSource.empty()) {
    return "The clock source is not readable, so no source can be named as its conversion of "
           "the counter.";
  }
  if (ClockSourceFollowsCounter(context.ClockSource)) {
    return "The clock source " + context.ClockSource +
           " scales the counter by factors this program does not read, so no source here is "
           "its conversion.";
  }
  return "The clock source " + context.ClockSource +
         " does not come from the counter, so it has no conversion of the counter to compare.";
}

}  // namespace engine
