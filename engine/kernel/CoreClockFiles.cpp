#include "engine/kernel/CoreClockFiles.h"

#include <charconv>
#include <string_view>

namespace engine {

namespace {

constexpr double kHzPerKilohertz = 1000;
// A clock below 1 MHz or above 20 GHz is no core's: the file says something else (a driver's
// placeholder, a unit of its own).
constexpr std::uint64_t kLowestKilohertz = 1000;
constexpr std::uint64_t kHighestKilohertz = 20000000;

std::string Quoted(const std::string& text) {
  return "\"" + text + "\"";
}

}  // namespace

std::string CpufreqPolicyPath(int policy, const std::string& file) {
  return "/sys/devices/system/cpu/cpufreq/policy" + std::to_string(policy) + "/" + file;
}

Readout<double> ParseKilohertzFigure(const std::string& text) {
  const std::string figure = Trimmed(text);
  if (figure.empty()) {
    return Readout<double>::Missing("the file is empty");
  }
  std::uint64_t kilohertz = 0;
  const char* const end = figure.data() + figure.size();
  const auto [stop, error] = std::from_chars(figure.data(), end, kilohertz);
  if (error != std::errc{} || stop != end) {
    return Readout<double>::Missing(Quoted(figure) + " is not a whole number of kHz");
  }
  if (kilohertz < kLowestKilohertz || kilohertz > kHighestKilohertz) {
    return Readout<double>::Missing(Quoted(figure) + " kHz is no core's clock");
  }
  return Readout<double>::Of(static_cast<double>(kilohertz) * kHzPerKilohertz);
}

Readout<std::uint32_t> ReadPmuType(FileReader& files, const std::string& pmu) {
  const std::optional<std::string> text = ReadFirstLine(files, pmu + "/type");
  if (!text) {
    return Readout<std::uint32_t>::Missing("the kernel has no " + pmu);
  }
  std::uint32_t type = 0;
  const char* const end = text->data() + text->size();
  const auto [stop, error] = std::from_chars(text->data(), end, type);
  if (error != std::errc{} || stop != end || text->empty()) {
    return Readout<std::uint32_t>::Missing(pmu + "/type reads " + Quoted(*text) +
                                           ", not a PMU's type");
  }
  return Readout<std::uint32_t>::Of(type);
}

Readout<std::uint64_t> ReadPmuEvent(FileReader& files, const std::string& pmu,
                                    const std::string& event) {
  const std::string path = pmu + "/events/" + event;
  const std::optional<std::string> text = ReadFirstLine(files, path);
  if (!text) {
    return Readout<std::uint64_t>::Missing("the kernel lists no " + path);
  }
  constexpr std::string_view kTerm = "event=0x";
  const std::string_view description(*text);
  std::uint64_t config = 0;
  if (description.substr(0, kTerm.size()) == kTerm && description.size() > kTerm.size()) {
    const char* const end = description.data() + description.size();
    const auto [stop, error] = std::from_chars(description.data() + kTerm.size(), end, config, 16);
    if (error == std::errc{} && stop == end) {
      return Readout<std::uint64_t>::Of(config);
    }
  }
  return Readout<std::uint64_t>::Missing(path + " reads " + Quoted(*text) +
                                         ", not an event this program reads");
}

std::string PerfParanoidSetting(FileReader& files) {
  return ReadFirstLine(files, kPerfParanoidPath).value_or("");
}

}  // namespace engine
