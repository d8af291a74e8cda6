#include "engine/kernel/FileReader.h"

namespace engine {

namespace {
constexpr const char* kBlanks = " \t\r\n";
}  // namespace

std::string Trimmed(const std::string& text) {
  const auto first = text.find_first_not_of(kBlanks);
  if (first == std::string::npos) {
    return {};
  }
  const auto last = text.find_last_not_of(kBlanks);
  return text.substr(first, last - first + 1);
}

std::optional<std::string> ReadFirstLine(FileReader& files, const std::string& path) {
  const std::optional<std::string> text = files.ReadFile(path);
  if (!text || text->empty()) {
    return std::nullopt;
  }
  return Trimmed(text->substr(0, text->find('\n')));
}

}  // namespace engine
