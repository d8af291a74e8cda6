#include "engine/kernel/FixedDecimal.h"

#include <cstdint>

namespace engine {

namespace {

constexpr int kMostDigits = 19;  // 10^19 - 1 still fits in 64 bits

}  // namespace

std::from_chars_result ReadFixedDecimal(const char* first, const char* last, long double& value) {
  std::uint64_t digits = 0;
  int count = 0;
  int decimals = 0;
  bool point = false;
  const char* p = first;
  for (; p != last; ++p) {
    if (*p == '.' && !point) {
      point = true;
      continue;
    }
    if (*p < '0' || *p > '9') {
      break;
    }
    if (++count > kMostDigits) {
      return {first, std::errc::invalid_argument};
    }
    digits = digits * 10 + static_cast<std::uint64_t>(*p - '0');
    decimals += point ? 1 : 0;
  }
  if (count == 0) {
    return {first, std::errc::invalid_argument};
  }
  long double scale = 1;
  for (int i = 0; i < decimals; ++i) {
    scale *= 10;
  }
  value = static_cast<long double>(digits) / scale;
  return {p, std::errc()};
}

}  // namespace engine
