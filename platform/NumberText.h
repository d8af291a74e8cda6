#pragma once
// Numbers as the user sees and types them: extended reals and integers to text and back, with the
// system's decimal separator and without thousands separators. Conversion failures throw
// ConversionError with a message naming the offending text.

#include <cstdint>
#include <string>

namespace platform {

// The decimal separator of the user's numeric locale (on Windows, the user's locale as the
// system's settings have it), read once on first use; '.' when the locale cannot be read or its
// separator is not a single byte.
char DecimalSeparator();

// Replaces the separator for every later conversion (start-up and tests).
void SetDecimalSeparator(char separator);

enum class FloatFormat { Fixed };

// Fixed notation: the value rounded once, half away from zero, to at most `precision`
// significant digits and at most `digits` decimals, written with exactly `digits` decimals.
// A value with more than `precision` integer digits after rounding is written in scientific
// form instead (1.5E0013). precision is taken in 1..18 and digits in 0..18. A NaN or an
// infinity throws InvalidOperation.
std::string FloatToStrF(long double value, FloatFormat format, int precision, int digits);

// Optional sign, digits with an optional decimal separator, optional exponent; blanks around
// the text are ignored. Overflow is an error; a result too small for the format becomes a
// denormal or zero.
long double StrToFloat(const std::string& text);

// Decimal, or hexadecimal after "$", "0x" or "0X"; optional sign, leading blanks. The value must
// lie in the 32-bit signed range.
std::int32_t StrToInt(const std::string& text);

std::string IntToStr(std::int64_t value);

// An exception's message as the error box shows it: ended by a full stop unless it already ends
// in a closing punctuation mark.
std::string ErrorReportText(const std::string& message);

}  // namespace platform
