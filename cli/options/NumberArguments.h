#pragma once
// Numbers as the command line gives them: read in the C locale's syntax whatever the user's
// locale, since scripts that call the program should not depend on it, with one optional
// leading sign, '+' or '-', and nothing around them.

#include <optional>
#include <string>

namespace cli {

struct DecimalReading {
  long double Value = 0;    // +-infinity beyond long double's range, +-0 below it
  bool BelowRange = false;  // not zero, yet nearer to 0 than long double reaches
};

// A decimal number ("0.25", "+1", "2e-3"); nullopt for anything else, "nan" and "inf" included.
std::optional<DecimalReading> DecimalText(const std::string& text);

// A whole number ("7", "+7", "-3"); beyond long long's range it comes back as the nearest
// limit, so that the caller's range check refuses it. nullopt for anything else.
std::optional<long long> IntegerText(const std::string& text);

}  // namespace cli
