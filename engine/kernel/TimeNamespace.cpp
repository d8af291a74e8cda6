#include "engine/kernel/TimeNamespace.h"

#include <charconv>
#include <string_view>

#include "engine/base/Units.h"

namespace engine {

namespace {

// The kernel names the clock in what it prints and takes its number (CLOCK_MONOTONIC is 1) in
// what is written to it.
bool NamesMonotonic(std::string_view clock) {
  return clock == "monotonic" || clock == "1";
}

bool Blank(char c) {
  return c == ' ' || c == '\t' || c == '\r';
}

// The next blank-separated field of line, taken off its front; empty at the end. Without streams:
// the first now() reads this file, and a stream's locale costs a tenth of a millisecond.
std::string_view NextField(std::string_view& line) {
  std::size_t start = 0;
  while (start < line.size() && Blank(line[start])) {
    ++start;
  }
  std::size_t end = start;
  while (end < line.size() && !Blank(line[end])) {
    ++end;
  }
  const std::string_view field = line.substr(start, end - start);
  line.remove_prefix(end);
  return field;
}

bool Whole(std::string_view field, long long& value) {
  const auto parsed = std::from_chars(field.data(), field.data() + field.size(), value);
  return !field.empty() && parsed.ec == std::errc{} && parsed.ptr == field.data() + field.size();
}

}  // namespace

Readout<std::int64_t> ParseMonotonicOffset(const std::string& text) {
  std::string_view rest(text);
  while (!rest.empty()) {
    const std::size_t end = rest.find('\n');
    const std::string_view whole = rest.substr(0, end);
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    std::string_view line = whole;
    if (!NamesMonotonic(NextField(line))) {
      continue;
    }
    long long seconds = 0;
    long long nanoseconds = 0;
    // Far enough from the range's ends that the sum stays in it.
    constexpr long long kLargestSeconds = INT64_MAX / kNanosecondsPerSecond - 1;
    if (!Whole(NextField(line), seconds) || !Whole(NextField(line), nanoseconds) ||
        !NextField(line).empty() || nanoseconds < 0 || nanoseconds >= kNanosecondsPerSecond ||
        seconds > kLargestSeconds || seconds < -kLargestSeconds) {
      return Readout<std::int64_t>::Missing("not an offset of the time namespace: \"" +
                                            std::string(whole) + "\"");
    }
    return Readout<std::int64_t>::Of(static_cast<std::int64_t>(seconds) * kNanosecondsPerSecond +
                                     nanoseconds);
  }
  return Readout<std::int64_t>::Missing("no offset of CLOCK_MONOTONIC in " +
                                        std::string(kTimeNamespaceOffsetsPath));
}

Readout<std::int64_t> ReadMonotonicOffset(FileReader& files) {
  const std::optional<std::string> text = files.ReadFile(kTimeNamespaceOffsetsPath);
  if (!text) {
    return Readout<std::int64_t>::Of(0);
  }
  return ParseMonotonicOffset(*text);
}

}  // namespace engine
