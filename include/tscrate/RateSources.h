#pragma once
// The figures the machine itself gives for the counter's rate, to set beside a measurement: the
// kernel clock's scaling of the counter (the hypervisor's pvclock page, the perf page of the
// kernel's scheduler clock), the processor's CPUID leaves 0x15, 0x16 and 0x40000010, the kernel's
// frequency file and its calibration line in the boot log. Each comes with the resolution its
// format allows, or the reason it cannot be read here.
//
// Accuracy: a source is exactly as good as its resolution says only in how it is written; whether
// it is the counter's true rate is what the comparison with a measurement shows. The kernel
// clock's own conversion (ClockScaling) is what a measurement against that clock repeats, so the
// two agree to within the measurement's uncertainty when the clock is steady.

#include <string>
#include <vector>

#include "tscrate/ClockContext.h"
#include "tscrate/Export.h"
#include "tscrate/RateMeasurement.h"

namespace tscrate {

struct RateSource {
  std::string Key;          // a stable name: "pvclock", "perf_page", "cpuid_15", "cpuid_16",
                            // "cpuid_40000010", "kernel_figure", "boot_log"
  std::string Name;         // a short name for a table ("CPUID 0x15")
  std::string Description;  // what the figure is and where it comes from
  bool Available = false;   // whether Hz holds a figure
  double Hz = 0;            // the source's rate; only when Available
  // The step of the figure's last digit or of its integer scaling, in Hz: the figure can lie this
  // far from the rate it stands for from its format alone. Only when Available.
  double ResolutionHz = 0;
  std::string Unavailable;  // why there is no figure; empty when Available
  // Whether this is the kernel clock's own conversion of the counter, the one a measurement
  // against that clock repeats.
  bool ClockScaling = false;
};

// Reads every source of this machine, always in the order of the keys above; a source that cannot
// be read is in the list with its reason. Files and pages that are missing or not readable to this
// user are reasons, not errors. Never throws: the list is empty only when memory ran out.
TSCRATE_API std::vector<RateSource> ReadRateSources() noexcept;
// The same from a context and a log the program has already read (ReadClockContext,
// ReadKernelLog), so that the kernel's files and log are read once.
TSCRATE_API std::vector<RateSource> ReadRateSources(const ClockContext& context,
                                                    const KernelLog& log) noexcept;

// A sentence when the kernel's clock does not convert the counter with any source above (a clock
// such as hpet, or one not readable), so none is marked ClockScaling; empty otherwise, and when
// memory ran out. Never throws.
TSCRATE_API std::string ClockScalingNote() noexcept;
// The same for a context already read.
TSCRATE_API std::string ClockScalingNote(const ClockContext& context) noexcept;

struct SourceComparison {
  bool Compared = false;  // false when the source has no figure or measuredHz is not above zero
  double Ppm = 0;         // (source - measured) / measured, in millionths
  // Whether the two lie within the source's resolution plus the measurement's uncertainty.
  bool Agrees = false;
};

// Sets a source beside a measured rate and its uncertainty (one standard error, or whatever
// spread the caller trusts).
TSCRATE_API SourceComparison Compare(const RateSource& source, double measuredHz,
                                     double measurementUncertaintyHz) noexcept;
// The same with a measurement's rate and its stated uncertainty.
TSCRATE_API SourceComparison Compare(const RateSource& source, const Rate& measured) noexcept;

}  // namespace tscrate
