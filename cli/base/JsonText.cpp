/*
 * Serialises a JSON tree to text. The recursive writer lays out objects and arrays itself, leaves
 * strings, keys and the other scalars to nlohmann's dump, and sends floating-point values to the
 * number formatter, which takes the shortest scientific form apart and places the point anew.
 */
#include "cli/base/JsonText.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string_view>

namespace cli {

namespace {

using Json = nlohmann::ordered_json;

// The document as nlohmann's dump writes it, every number through JsonNumberText.
void WriteDocument(const Json& value, int indent, int depth, std::string& out) {
  const auto scalar = [](const Json& v) {
    return v.dump(-1, ' ', false, Json::error_handler_t::replace);
  };
  if (value.is_number_float()) {
    out += JsonNumberText(value.get<double>());
    return;
  }
  if (!value.is_object() && !value.is_array()) {
    out += scalar(value);
    return;
  }
  const bool object = value.is_object();
  // Returned early so that an empty container stays on one line even when indenting.
  if (value.empty()) {
    out += object ? "{}" : "[]";
    return;
  }
  const bool lines = indent >= 0;
  out += object ? '{' : '[';
  for (auto item = value.begin(); item != value.end(); ++item) {
    if (item != value.begin()) {
      out += ',';
    }
    if (lines) {
      out += '\n';
      // Items sit one level deeper than their closing bracket: with indent 2 at depth 1, four
      // spaces here and two before the bracket.
      out.append(static_cast<std::size_t>((depth + 1) * indent), ' ');
    }
    if (object) {
      out += scalar(Json(item.key())) + (lines ? ": " : ":");
    }
    WriteDocument(*item, indent, depth + 1, out);
  }
  if (lines) {
    out += '\n';
    out.append(static_cast<std::size_t>(depth * indent), ' ');
  }
  out += object ? '}' : ']';
}

}  // namespace

std::string JsonNumberText(double value) {
  if (!std::isfinite(value)) {
    return "null";  // as nlohmann writes it
  }
  char buffer[32];
  // The longest shortest form has a sign, 17 digits, a point and e-308, 24 characters in all, so
  // it fits and the error code needs no check.
  const char* end =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific).ptr;
  const std::string_view scientific(buffer, static_cast<std::size_t>(end - buffer));  // -d.dde-05
  const std::size_t mark = scientific.find('e');
  const bool negative = scientific.front() == '-';
  const std::string_view mantissa = scientific.substr(negative ? 1 : 0, mark - (negative ? 1 : 0));
  std::string digits(mantissa);
  digits.erase(std::remove(digits.begin(), digits.end(), '.'), digits.end());
  const char* exponentText = scientific.data() + mark + 1;
  // from_chars takes no plus sign, so the one in e+02 is stepped over.
  exponentText += *exponentText == '+' ? 1 : 0;
  int exponent = 0;
  std::from_chars(exponentText, end, exponent);
  constexpr int kFixedAbove = -4;  // nlohmann's bounds on the digits before the point
  constexpr int kFixedUpTo = 15;
  const int count = static_cast<int>(digits.size());
  // Where the point falls among the digits: 1.5e+02 gives 15 and 3, hence 150.0; 1.25e+01 gives
  // 125 and 2, hence 12.5; 5e-04 gives 5 and -3, hence 0.0005. 1e-05 gives -4 and keeps its
  // exponent.
  const int beforePoint = exponent + 1;
  std::string text = negative ? "-" : "";
  if (count <= beforePoint && beforePoint <= kFixedUpTo) {
    text += digits + std::string(static_cast<std::size_t>(beforePoint - count), '0') + ".0";
  } else if (0 < beforePoint && beforePoint <= kFixedUpTo) {
    const auto split = static_cast<std::size_t>(beforePoint);
    text += digits.substr(0, split) + "." + digits.substr(split);
  } else if (kFixedAbove < beforePoint && beforePoint <= 0) {
    text += "0." + std::string(static_cast<std::size_t>(-beforePoint), '0') + digits;
  } else {
    text += std::string(mantissa) + std::string(scientific.substr(mark));
  }
  return text;
}

std::string JsonText(const Json& value, int indent) {
  std::string text;
  WriteDocument(value, indent, 0, text);
  return text;
}

}  // namespace cli
