#pragma once
// The one way the engine reads a file of the kernel's (sysfs, procfs): through a reader that the
// machine gives, so that what each file means is read apart from how it is read, and tests give
// the files as text.

#include <optional>
#include <string>

namespace engine {

class FileReader {
 public:
  virtual ~FileReader() = default;
  // The whole file at path, or empty when it is missing or not readable.
  virtual std::optional<std::string> ReadFile(const std::string& path) = 0;
};

// The first line of the file at path without the blanks around it; empty when the file is
// missing, not readable or has no line.
std::optional<std::string> ReadFirstLine(FileReader& files, const std::string& path);

// text without the blanks (spaces, tabs, line ends) at either end.
std::string Trimmed(const std::string& text);

}  // namespace engine
