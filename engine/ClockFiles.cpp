#include "engine/ClockFiles.h"

#include "engine/Host.h"

#include <charconv>
#include <cmath>
#include <fstream>
#include <string_view>

namespace engine {

namespace {

constexpr std::uint32_t kBasicRange = 0;
constexpr std::uint32_t kExtendedRange = 0x80000000u;
constexpr std::uint32_t kPowerManagementLeaf = 0x80000007u;
constexpr unsigned kInvariantCounterBit = 1u << 8;  // EDX of the power-management leaf
constexpr std::uint32_t kFeatureLeaf = 1u;
constexpr unsigned kHypervisorBit = 1u << 31;  // ECX of the feature leaf

constexpr long double kHzPerKilohertz = 1000.0L;
constexpr long double kKilohertzPerMegahertz = 1000.0L;

constexpr const char* kClockSourcePath =
    "sys/devices/system/clocksource/clocksource0/current_clocksource";
constexpr const char* kCpuinfoPath = "proc/cpuinfo";

constexpr const char* kBaseFrequencyPath = "sys/devices/system/cpu/cpu0/cpufreq/base_frequency";
constexpr const char* kMaxFrequencyPath = "sys/devices/system/cpu/cpu0/cpufreq/cpuinfo_max_freq";
constexpr const char* kScalingDriverPath = "sys/devices/system/cpu/cpu0/cpufreq/scaling_driver";

std::string Trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) {
    return {};
  }
  const auto last = text.find_last_not_of(" \t\r\n");
  return std::string(text.substr(first, last - first + 1));
}

std::optional<std::string> FirstLine(const std::string& path) {
  std::ifstream file(path);
  std::string line;
  if (!file || !std::getline(file, line)) {
    return std::nullopt;
  }
  return Trimmed(line);
}

std::optional<long double> PositiveNumber(const std::string& text) {
  long double value = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value, std::chars_format::fixed);
  if (error != std::errc() || stop != end || !std::isfinite(value) || value <= 0) {
    return std::nullopt;
  }
  return value;
}

std::string JoinPath(const std::string& root, const char* relative) {
  if (root.empty() || root.back() == '/') {
    return root + relative;
  }
  return root + '/' + relative;
}

// The first "cpu MHz" line of /proc/cpuinfo, that is cpu0's. Without a frequency driver (most
// virtual machines) the kernel writes its own calibration of the counter there; with one it is
// the core clock of the moment, which is why it comes last.
std::optional<long double> CpuinfoMegahertz(const std::string& path) {
  std::ifstream file(path);
  std::string line;
  while (std::getline(file, line)) {
    if (line.rfind("cpu MHz", 0) != 0) {
      continue;
    }
    const auto colon = line.find(':');
    if (colon == std::string::npos) {
      return std::nullopt;
    }
    return PositiveNumber(Trimmed(std::string_view(line).substr(colon + 1)));
  }
  return std::nullopt;
}

std::optional<long double> KilohertzIn(const std::string& path) {
  const std::optional<std::string> text = FirstLine(path);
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
  const std::string where = std::string(" (/") + path + ")";
  if (driver == "acpi-cpufreq") {
    return "maximum frequency of cpu0 under acpi-cpufreq" + where;
  }
  const std::string named = driver.empty() ? "an unknown driver" : driver;
  return "highest frequency of cpu0 under " + named + ", may include boost" + where;
}

}  // namespace

CpuDeclarations ReadCpuDeclarations(Host& host) {
  CpuDeclarations result;
  // Each range answers its highest leaf first; a leaf above it is not to be asked.
  if (host.Cpuid(kExtendedRange).Eax >= kPowerManagementLeaf) {
    result.InvariantCounter = (host.Cpuid(kPowerManagementLeaf).Edx & kInvariantCounterBit) != 0;
  }
  if (host.Cpuid(kBasicRange).Eax >= kFeatureLeaf) {
    result.Hypervisor = (host.Cpuid(kFeatureLeaf).Ecx & kHypervisorBit) != 0;
  }
  return result;
}

std::string ReadClockSource(const std::string& root) {
  return FirstLine(JoinPath(root, kClockSourcePath)).value_or("");
}

ClockContext ReadClockContext(const std::string& root, const CpuDeclarations& cpu) {
  ClockContext context;
  context.Cpu = cpu;
  context.ClockSource = ReadClockSource(root);

  // The kernel's own figure for the counter (tsc_khz) is not exported, so the nearest readable
  // figures are tried in turn. First intel_pstate's base (non-turbo) frequency, the nominal
  // counter rate on Intel processors.
  if (const auto kilohertz = KilohertzIn(JoinPath(root, kBaseFrequencyPath))) {
    context.KernelFrequencyHz = *kilohertz * kHzPerKilohertz;
    context.KernelFrequencySource =
        std::string("base frequency of cpu0 (/") + kBaseFrequencyPath + ")";
    return context;
  }
  if (const auto kilohertz = KilohertzIn(JoinPath(root, kMaxFrequencyPath))) {
    context.KernelFrequencyHz = *kilohertz * kHzPerKilohertz;
    context.KernelFrequencySource = MaxFrequencyLabel(
        FirstLine(JoinPath(root, kScalingDriverPath)).value_or(""), kMaxFrequencyPath);
    return context;
  }
  if (const auto megahertz = CpuinfoMegahertz(JoinPath(root, kCpuinfoPath))) {
    // The file gives three decimals, so rounding to whole kilohertz undoes the binary fraction.
    context.KernelFrequencyHz = std::round(*megahertz * kKilohertzPerMegahertz) * kHzPerKilohertz;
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
