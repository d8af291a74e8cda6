/*
 * Builds the list of rates that the machine itself gives for the counter. ReadSources calls one
 * helper per source, or one for the three CPUID leaves, and keeps a fixed order. A helper names
 * its entry with Named, then finishes it through With, which records a rate and the step it is
 * resolved to, or through Missing, which records why there is no rate, so a failed read still
 * leaves an entry in the list. ClockScalingNote covers the case where the clock source matches
 * neither scaling that the list can mark as the clock's own conversion.
 */
#include "engine/measure/SourceReading.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/kernel/BootLog.h"
#include "engine/kernel/ClockFiles.h"

namespace engine {

namespace {

using tscrate::RateSource;

// Also used as a resolution: a source that reports whole kilohertz is resolved to 1000 Hz.
constexpr long double kHzPerKilohertz = 1.0e3L;
constexpr long double kHzPerMegahertz = 1.0e6L;

std::string Hex(std::uint32_t value) {
  // The longest result is 0x and eight digits, 11 bytes with the terminator, so nothing is cut
  // off. The value 22 gives 0x16.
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

// Sets the reason and leaves Available as it was, so it must be given an entry that With has not
// filled.
RateSource Missing(RateSource source, std::string reason) {
  source.Unavailable = std::move(reason);
  return source;
}

// Callers compute in long double; the rounding to double happens here, once, at the end.
RateSource With(RateSource source, long double hz, long double resolutionHz) {
  source.Available = true;
  source.Hz = static_cast<double>(hz);
  source.ResolutionHz = static_cast<double>(resolutionHz);
  return source;
}

// A scaling of the counter that the kernel or the hypervisor publishes, read: its rate, resolved to
// one step of its multiplier. Where the kernel's clock source is that scaling's own conversion
// (asClockSource), the description says so in conversion.
template <typename Scaling>
RateSource ScalingSource(RateSource source, bool asClockSource, const char* conversion,
                         const Readout<Scaling>& read, long double (*rateHz)(const Scaling&),
                         std::uint32_t Scaling::*multiplier) {
  // Set before the read is checked, so an entry whose scaling could not be read still says that it
  // is the clock source's conversion.
  source.ClockScaling = asClockSource;
  if (asClockSource) {
    source.Description += conversion;
  }
  if (!read.Value) {
    return Missing(source, read.Reason);
  }
  const long double hz = rateHz(*read.Value);
  // One step of the multiplier changes the rate by about one part in the multiplier: 3 GHz with a
  // multiplier of 3,000,000 is resolved to 1 kHz.
  return With(source, hz, hz / (*read.Value).*multiplier);
}

RateSource PvclockSource(Host& host, const tscrate::ClockContext& context) {
  return ScalingSource(
      Named("pvclock", "pvclock page",
            "the hypervisor's scaling of the counter (tsc_to_system_mul, tsc_shift)"),
      context.ClockSource == "kvm-clock", ", kvm-clock's own conversion", host.Pvclock(),
      PvclockRateHz, &PvclockScaling::Mul);
}

RateSource PerfSource(Host& host, const tscrate::ClockContext& context) {
  return ScalingSource(Named("perf_page", "perf page",
                             "the kernel's scaling of the counter for its scheduler clock "
                             "(time_mult, time_shift), from the same calibration as the tsc clock "
                             "source"),
                       context.ClockSource == "tsc", ", the clock source's conversion",
                       host.PerfPage(), PerfRateHz, &PerfTimeScaling::Mult);
}

bool NoCpuid(const CpuidRegisters& r) {
  return r.Eax == 0 && r.Ebx == 0 && r.Ecx == 0 && r.Edx == 0;
}

// Returns three entries on both paths, in the order crystal, base, hypervisor, so the list has the
// same shape on a machine without CPUID.
std::vector<RateSource> CpuidSources(Host& host, const tscrate::ClockContext& context) {
  RateSource crystal = Named("cpuid_15", "CPUID 0x15",
                             "crystal clock times the counter's ratio to it (ECX * EBX / EAX)");
  RateSource base = Named("cpuid_16", "CPUID 0x16", "the processor's base frequency (EAX, MHz)");
  RateSource hypervisor =
      Named("cpuid_40000010", "CPUID 0x40000010", "the hypervisor's counter frequency (EAX, kHz)");
  std::vector<RateSource> sources;

  // Every x86 processor names its vendor in leaf 0, and a hypervisor its own in 0x40000000:
  // nothing in either is a processor without CPUID (the Host answers zeros off x86-64).
  if (NoCpuid(host.Cpuid(kBasicRange)) && NoCpuid(host.Cpuid(kHypervisorRange))) {
    for (const RateSource& source : {crystal, base, hypervisor}) {
      sources.push_back(Missing(source, "no CPUID: not an x86 processor"));
    }
    return sources;
  }
  // EAX of leaf 0 is the highest basic leaf. It is checked before a higher one is asked for,
  // because Intel processors answer a leaf beyond it with another leaf's data, which would pass
  // for a frequency.
  const std::uint32_t highestBasic = host.Cpuid(kBasicRange).Eax;
  if (highestBasic < kCrystalLeaf) {
    sources.push_back(
        Missing(crystal, "leaf 0x15 not reported (highest leaf " + Hex(highestBasic) + ")"));
  } else {
    const auto r = host.Cpuid(kCrystalLeaf);
    // EAX is the divisor of the ratio, so zero must be caught before the division. A zero ECX is
    // told apart below, because there the ratio is known and the crystal's frequency alone is
    // absent.
    if (r.Eax == 0 || r.Ebx == 0) {
      sources.push_back(Missing(crystal, "leaf 0x15 gives no counter-to-crystal ratio"));
    } else if (r.Ecx == 0) {
      sources.push_back(Missing(crystal, "leaf 0x15 gives no crystal frequency"));
    } else {
      // The cast keeps the fraction that integer division would drop. With EAX 2, EBX 250 and ECX
      // 24,000,000 the ratio is 125 and the rate 3 GHz; ECX counts whole hertz, so one step of it
      // moves the rate by 125 Hz, the resolution.
      const long double ratio = static_cast<long double>(r.Ebx) / r.Eax;
      sources.push_back(With(crystal, r.Ecx * ratio, ratio));
    }
  }
  if (highestBasic < kFrequencyLeaf) {
    sources.push_back(
        Missing(base, "leaf 0x16 not reported (highest leaf " + Hex(highestBasic) + ")"));
  } else {
    // The frequency is in the low 16 bits; the upper half is reserved and masked off. 3000 becomes
    // 3.0e9 Hz, resolved to 1 MHz.
    const std::uint32_t megahertz = host.Cpuid(kFrequencyLeaf).Eax & 0xffffu;
    if (megahertz == 0) {
      sources.push_back(Missing(base, "leaf 0x16 gives no base frequency"));
    } else {
      sources.push_back(With(base, megahertz * kHzPerMegahertz, kHzPerMegahertz));
    }
  }
  if (!context.Hypervisor) {
    sources.push_back(Missing(hypervisor, "not running under a hypervisor"));
  } else {
    const auto range = host.Cpuid(kHypervisorRange);
    // Twelve bytes of signature and a terminator. The registers go in as EBX, ECX, EDX, unlike the
    // vendor name of leaf 0, which runs EBX, EDX, ECX. A signature padded with zero bytes ends at
    // the first of them when it becomes a string.
    char signature[13] = {};
    std::memcpy(signature, &range.Ebx, 4);
    std::memcpy(signature + 4, &range.Ecx, 4);
    std::memcpy(signature + 8, &range.Edx, 4);
    std::string name;
    for (const char c : std::string(signature)) {
      // Bytes outside printable ASCII become question marks, whether char is signed or not, so the
      // reason below stays readable text.
      name += (c >= 0x20 && c < 0x7f) ? c : '?';
    }
    while (!name.empty() && name.back() == ' ') {
      name.pop_back();
    }
    // The leaf is asked for when the hypervisor's range reaches it. Zero otherwise stands for not
    // asked, and the range test below comes first so that the two cases get different reasons.
    const std::uint32_t kilohertz =
        range.Eax >= kHypervisorTimingLeaf ? host.Cpuid(kHypervisorTimingLeaf).Eax : 0;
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

RateSource KernelFigureSource(const tscrate::ClockContext& context) {
  RateSource source = Named("kernel_figure", "kernel's figure", context.KernelFrequencySource);
  if (!context.KernelFrequencyAvailable) {
    // The context's description names the file that was read; with none read, the files that were
    // looked for are listed instead.
    source.Description = "cpufreq's base or maximum frequency, or cpu MHz of /proc/cpuinfo";
    return Missing(source, "none of the kernel's frequency files is readable");
  }
  // Every one of the files gives whole kilohertz.
  return With(source, context.KernelFrequencyHz, kHzPerKilohertz);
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
  // Quotes the log line itself, so the figure can be checked against its origin. A calibration of
  // 2999.998 MHz becomes 2,999,998,000 Hz, resolved to 1 kHz.
  source.Description += ": \"" + calibration->Line + "\"";
  // The line prints whole kilohertz as MHz with three decimals.
  return With(source, calibration->Megahertz * kHzPerMegahertz, kHzPerKilohertz);
}

// Windows' performance counter is the reference a measurement there counts against. Its frequency
// is the counter's own only where Windows reads the counter unscaled; since Windows 10 it is
// 10 MHz on most machines, a rate Windows chooses, which says nothing of the counter's.
constexpr std::int64_t kScaledPerformanceCounterHz = 10000000;

RateSource PerformanceCounterSource(Host& host) {
  RateSource source = Named("qpc", "QPC frequency",
                            "the performance counter's frequency (QueryPerformanceFrequency), "
                            "the counter's rate where Windows reads the counter unscaled");
  const Readout<std::int64_t> hz = host.PerformanceCounterHz();
  if (!hz.Value) {
    return Missing(source, hz.Reason);
  }
  // An exact comparison: a performance counter at any other frequency is taken as the counter's
  // rate, resolved to 1 Hz because the figure is a whole number of hertz.
  if (*hz.Value == kScaledPerformanceCounterHz) {
    return Missing(source,
                   "the performance counter runs at 10 MHz, a rate Windows sets, not the "
                   "counter's");
  }
  return With(source, static_cast<long double>(*hz.Value), 1.0L);
}

RateSource RegistryMegahertzSource(Host& host) {
  RateSource source =
      Named("windows_mhz", "Windows' ~MHz",
            "Windows' figure for the processor's clock (the registry's ~MHz of processor 0, "
            "whole MHz)");
  const Readout<std::uint32_t> megahertz = host.ProcessorMegahertz();
  if (!megahertz.Value) {
    return Missing(source, megahertz.Reason);
  }
  if (*megahertz.Value == 0) {
    return Missing(source, "the registry's ~MHz is 0");
  }
  return With(source, *megahertz.Value * kHzPerMegahertz, kHzPerMegahertz);
}

// On Windows the kernel's interfaces of Linux are not there: each such source says so.
RateSource OnlyOnLinux(RateSource source) {
  // The entry was already built by its helper, so whatever With, Missing or ScalingSource set is
  // undone here, including an earlier reason. Key, name and description stay.
  source.Available = false;
  source.ClockScaling = false;
  source.Hz = 0;
  source.ResolutionHz = 0;
  source.Unavailable = "not on Windows";
  return source;
}

}  // namespace

std::vector<RateSource> ReadSources(Host& host, const tscrate::ClockContext& context,
                                    const Readout<std::string>& kernelLog) {
  const SystemFacts facts = host.Facts();
  // The helper runs before this is called, so its reads are made on Windows too and their result
  // is then replaced.
  const auto linuxOnly = [&facts](RateSource source) {
    return facts.KernelSources ? source : OnlyOnLinux(std::move(source));
  };
  std::vector<RateSource> sources;
  sources.push_back(linuxOnly(PvclockSource(host, context)));
  sources.push_back(linuxOnly(PerfSource(host, context)));
  for (RateSource& source : CpuidSources(host, context)) {
    sources.push_back(std::move(source));
  }
  sources.push_back(linuxOnly(KernelFigureSource(context)));
  sources.push_back(linuxOnly(BootLogSource(kernelLog)));
  // These two are appended at the end, so the seven entries before them keep their positions; with
  // them the list has nine.
  if (facts.SystemFigures) {
    sources.push_back(PerformanceCounterSource(host));
    sources.push_back(RegistryMegahertzSource(host));
  }
  return sources;
}

std::string ClockScalingNote(Host& host, const tscrate::ClockContext& context) {
  if (!host.Facts().ClockSourcesListed) {
    return "Windows does not say how its performance counter is computed from the counter, so "
           "no source here is its conversion.";
  }
  // The same two names that PvclockSource and PerfSource compare with. There an entry of the list
  // is marked as the conversion, so no note is needed; a name added in one place must be added in
  // the other.
  if (context.ClockSource == "kvm-clock" || context.ClockSource == "tsc") {
    return "";
  }
  // Tested before the name is classified, since the notes below would otherwise be built around an
  // empty name.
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
