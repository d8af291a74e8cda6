#include "engine/kernel/ClockFiles.h"

#include <cmath>
#include <optional>
#include <sstream>

#include "engine/kernel/FixedDecimal.h"

namespace engine {

namespace {

constexpr long double kHzPerKilohertz = 1000.0L;
constexpr long double kKilohertzPerMegahertz = 1000.0L;

std::optional<long double> PositiveNumber(const std::string& text) {
  long double value = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = ReadFixedDecimal(text.data(), end, value);
  if (error != std::errc() || stop != end || !std::isfinite(value) || value <= 0) {
    return std::nullopt;
  }
  return value;
}

// The first "cpu MHz" line of /proc/cpuinfo, that is cpu0's. Without a frequency driver (most
// virtual machines) the kernel writes its own calibration of the counter there; with one it is
// the core clock of the moment, which is why it comes last.
std::optional<long double> CpuinfoMegahertz(FileReader& files) {
  const std::optional<std::string> text = files.ReadFile(kCpuinfoPath);
  std::istringstream lines(text.value_or(""));
  std::string line;
  while (std::getline(lines, line)) {
    if (line.rfind("cpu MHz", 0) != 0) {
      continue;
    }
    const auto colon = line.find(':');
    if (colon == std::string::npos) {
      return std::nullopt;
    }
    return PositiveNumber(Trimmed(line.substr(colon + 1)));
  }
  return std::nullopt;
}

std::optional<long double> KilohertzIn(FileReader& files, const char* path) {
  const std::optional<std::string> text = ReadFirstLine(files, path);
  return text ? PositiveNumber(*text) : std::nullopt;
}

// cpuinfo_max_freq is the highest frequency the driver knows. Only acpi-cpufreq leaves boost
// out of it: it lists the ACPI performance states, whose top one is the nominal rate an
// invariant counter keeps (Intel writes turbo there as the nominal frequency plus 1 MHz, so the
// figure can be 1 MHz high). intel_pstate without HWP, intel_cpufreq, amd-pstate and the rest
// put the highest boost clock there. Their figure is still shown, labelled as a maximum that
// may include boost, rather than skipped: the next source, "cpu MHz", is under a driver only
// the core clock of the moment, and a labelled upper bound tells the reader more than that.
std::string MaxFrequencyLabel(const std::string& driver, const char* path) {
  const std::string where = std::string(" (") + path + ")";
  if (driver == "acpi-cpufreq") {
    return "maximum frequency of cpu0 under acpi-cpufreq" + where;
  }
  const std::string named = driver.empty() ? "an unknown driver" : driver;
  return "highest frequency of cpu0 under " + named + ", may include boost" + where;
}

}  // namespace

std::string ReadClockSource(FileReader& files) {
  return ReadFirstLine(files, kClockSourcePath).value_or("");
}

tscrate::ClockContext ReadClockFiles(FileReader& files) {
  tscrate::ClockContext context;
  context.ClockSource = ReadClockSource(files);
  context.ClockFollowsCounter = ClockSourceFollowsCounter(context.ClockSource);
  context.AvailableClockSources = ReadFirstLine(files, kAvailableClockSourcesPath).value_or("");

  // The kernel's own figure for the counter (tsc_khz) is not exported, so the nearest readable
  // figures are tried in turn. First intel_pstate's base (non-turbo) frequency, the nominal
  // counter rate on Intel processors.
  if (const auto kilohertz = KilohertzIn(files, kBaseFrequencyPath)) {
    context.KernelFrequencyAvailable = true;
    context.KernelFrequencyHz = static_cast<double>(*kilohertz * kHzPerKilohertz);
    context.KernelFrequencySource =
        std::string("base frequency of cpu0 (") + kBaseFrequencyPath + ")";
    return context;
  }
  if (const auto kilohertz = KilohertzIn(files, kMaxFrequencyPath)) {
    context.KernelFrequencyAvailable = true;
    context.KernelFrequencyHz = static_cast<double>(*kilohertz * kHzPerKilohertz);
    context.KernelFrequencySource =
        MaxFrequencyLabel(ReadFirstLine(files, kScalingDriverPath).value_or(""), kMaxFrequencyPath);
    return context;
  }
  if (const auto megahertz = CpuinfoMegahertz(files)) {
    // The file gives three decimals, so rounding to whole kilohertz undoes the binary fraction.
    context.KernelFrequencyAvailable = true;
    context.KernelFrequencyHz =
        static_cast<double>(std::round(*megahertz * kKilohertzPerMegahertz) * kHzPerKilohertz);
    context.KernelFrequencySource = "cpu MHz of cpu0 (/proc/cpuinfo)";
  }
  return context;
}

bool ClockSourceFollowsCounter(const std::string& clockSource) {
  // tsc: the kernel scales the counter itself. kvm-clock and xen: the hypervisor's pvclock, the
  // guest's counter scaled by factors the host publishes. hyperv_clocksource_tsc_page: the
  // same idea on Hyper-V.
  return clockSource == "tsc" || clockSource == "kvm-clock" || clockSource == "xen" ||
         clockSource == "hyperv_clocksource_tsc_page";
}

}  // namespace engine
