#pragma once
// The saved result list as bytes: one entry per line, each line ended by CR LF, the entries'
// bytes as given, nothing before or after. Every front end writes exactly these bytes.

#include <string>
#include <vector>

inline constexpr char kListLineEnd[] = "\r\n";

inline std::string ListFileBytes(const std::vector<std::string>& lines) {
  std::string bytes;
  for (const std::string& line : lines) {
    bytes += line;
    bytes += kListLineEnd;
  }
  return bytes;
}
