#include "engine/BootLog.h"

#include <sys/klog.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

namespace engine {

namespace {

// klogctl's actions, as the kernel numbers them (the C library names none of them).
constexpr int kReadAllAction = 3;
constexpr int kBufferSizeAction = 10;

constexpr const char* kRefinedMark = "tsc: Refined TSC clocksource calibration: ";
constexpr const char* kDetectedMark = "tsc: Detected ";
constexpr const char* kUnstableMark = "Marking TSC unstable";

std::string RestrictSetting() {
  std::ifstream file("/proc/sys/kernel/dmesg_restrict");
  std::string value;
  if (file >> value) {
    return "kernel.dmesg_restrict = " + value + "; ";
  }
  return "";
}

// The line without the "<6>" level and the "[    0.000329] " time stamp the log puts before it.
std::string WithoutStamp(std::string line) {
  if (!line.empty() && line.front() == '<') {
    const auto close = line.find('>');
    if (close != std::string::npos) {
      line.erase(0, close + 1);
    }
  }
  if (!line.empty() && line.front() == '[') {
    const auto close = line.find("] ");
    if (close != std::string::npos) {
      line.erase(0, close + 2);
    }
  }
  return line;
}

std::optional<long double> MegahertzAfter(const std::string& line, std::size_t at) {
  const char* begin = line.data() + at;
  const char* end = line.data() + line.size();
  long double value = 0;
  const auto [stop, error] = std::from_chars(begin, end, value, std::chars_format::fixed);
  if (error != std::errc() || !std::isfinite(value) || value <= 0 ||
      std::string_view(stop, static_cast<std::size_t>(end - stop)).rfind(" MHz", 0) != 0) {
    return std::nullopt;
  }
  return value;
}

}  // namespace

Readout<std::string> ReadKernelLog() {
  const auto failure = [](int error) {
    if (error == EPERM) {
      return Readout<std::string>::Missing("the kernel log is not readable by this user (" +
                                           RestrictSetting() + "reading it needs CAP_SYSLOG)");
    }
    return Readout<std::string>::Missing(std::string("the kernel log cannot be read: ") +
                                         std::strerror(error));
  };
  const int size = klogctl(kBufferSizeAction, nullptr, 0);
  if (size < 0) {
    return failure(errno);
  }
  std::vector<char> buffer(static_cast<std::size_t>(size));
  const int read = klogctl(kReadAllAction, buffer.data(), size);
  if (read < 0) {
    return failure(errno);
  }
  return Readout<std::string>::Of(std::string(buffer.data(), static_cast<std::size_t>(read)));
}

std::optional<BootCalibration> CalibrationIn(const std::string& log) {
  std::optional<BootCalibration> refined;
  std::optional<BootCalibration> detected;
  std::istringstream lines(log);
  std::string line;
  while (std::getline(lines, line)) {
    const std::string text = WithoutStamp(line);
    for (const auto& [mark, found] :
         {std::pair{kRefinedMark, &refined}, std::pair{kDetectedMark, &detected}}) {
      const auto at = text.find(mark);
      if (at == std::string::npos) {
        continue;
      }
      if (const auto megahertz = MegahertzAfter(text, at + std::strlen(mark))) {
        *found = BootCalibration{*megahertz, text};
      }
    }
  }
  return refined ? refined : detected;
}

std::optional<std::string> UnstableMarkIn(const std::string& log) {
  std::optional<std::string> mark;
  std::istringstream lines(log);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.find(kUnstableMark) != std::string::npos) {
      mark = WithoutStamp(line);
    }
  }
  return mark;
}

}  // namespace engine
