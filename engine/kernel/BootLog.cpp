#include "engine/kernel/BootLog.h"

#include <cmath>
#include <cstring>
#include <sstream>

#include "engine/kernel/FixedDecimal.h"

namespace engine {

namespace {

constexpr const char* kRefinedMark = "tsc: Refined TSC clocksource calibration: ";
constexpr const char* kDetectedMark = "tsc: Detected ";
constexpr const char* kUnstableMark = "Marking TSC unstable";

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
  const auto [stop, error] = ReadFixedDecimal(begin, end, value);
  if (error != std::errc() || !std::isfinite(value) || value <= 0 ||
      std::string_view(stop, static_cast<std::size_t>(end - stop)).rfind(" MHz", 0) != 0) {
    return std::nullopt;
  }
  return value;
}

}  // namespace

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
