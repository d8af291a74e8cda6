#include "engine/kernel/CpuList.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace engine {

namespace {

// The kernel numbers CPUs below this (its NR_CPUS is at most 8192).
constexpr int kMostCpus = 1 << 16;

// Reads a number at text[at...], moving at past it; false when there is none or it is too large.
bool ReadNumber(const std::string& text, std::size_t& at, int& value) {
  const char* first = text.data() + at;
  const char* last = text.data() + text.size();
  const auto [end, error] = std::from_chars(first, last, value);
  if (error != std::errc() || end == first || value < 0 || value >= kMostCpus) {
    return false;
  }
  at += static_cast<std::size_t>(end - first);
  return true;
}

}  // namespace

std::vector<int> ParseCpuList(const std::string& text) {
  std::string list = text;
  while (!list.empty() && std::isspace(static_cast<unsigned char>(list.back())) != 0) {
    list.pop_back();
  }
  std::vector<int> cpus;
  std::size_t at = 0;
  while (at < list.size()) {
    int first = 0;
    if (!ReadNumber(list, at, first)) {
      return {};
    }
    int last = first;
    if (at < list.size() && list[at] == '-') {
      ++at;
      if (!ReadNumber(list, at, last) || last < first) {
        return {};
      }
    }
    for (int cpu = first; cpu <= last; ++cpu) {
      cpus.push_back(cpu);
    }
    if (at < list.size() && (list[at] != ',' || ++at == list.size())) {
      return {};
    }
  }
  std::sort(cpus.begin(), cpus.end());
  cpus.erase(std::unique(cpus.begin(), cpus.end()), cpus.end());
  return cpus;
}

namespace {
// Three CPUs in a row or more are named as a range.
constexpr std::size_t kShortestRange = 3;
}  // namespace

std::string NameCpus(const std::vector<int>& cpus) {
  if (cpus.size() == 1) {
    return "CPU " + std::to_string(cpus.front());
  }
  std::string text = "CPUs";
  for (std::size_t i = 0; i < cpus.size(); ++i) {
    text += i == 0 ? " " : (i + 1 == cpus.size() ? " and " : ", ");
    text += std::to_string(cpus[i]);
  }
  return text;
}

std::string NameCpuRanges(const std::vector<int>& cpus) {
  std::vector<std::string> parts;
  for (std::size_t i = 0; i < cpus.size();) {
    std::size_t end = i + 1;
    while (end < cpus.size() && cpus[end] == cpus[end - 1] + 1) {
      ++end;
    }
    if (end - i >= kShortestRange) {
      parts.push_back(std::to_string(cpus[i]) + " to " + std::to_string(cpus[end - 1]));
    } else {
      for (std::size_t j = i; j < end; ++j) {
        parts.push_back(std::to_string(cpus[j]));
      }
    }
    i = end;
  }
  std::string text = cpus.size() == 1 ? "CPU" : "CPUs";
  for (std::size_t i = 0; i < parts.size(); ++i) {
    text += i == 0 ? " " : (i + 1 == parts.size() ? " and " : ", ");
    text += parts[i];
  }
  return text;
}

}  // namespace engine
