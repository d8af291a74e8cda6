#include "platform/windows/LocaleSeparator.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace platform {

namespace {
// The system keeps at most three characters of separator, and a terminating zero.
constexpr int kSeparatorChars = 4;
}  // namespace

char LocaleDecimalSeparator(const wchar_t* localeName) {
  wchar_t separator[kSeparatorChars] = {};
  const int written = GetLocaleInfoEx(localeName != nullptr ? localeName : LOCALE_NAME_USER_DEFAULT,
                                      LOCALE_SDECIMAL, separator, kSeparatorChars);
  // The count includes the terminating zero: 2 is a single character.
  if (written != 2 || separator[0] <= L' ' || separator[0] > L'~') {
    return '.';
  }
  return static_cast<char>(separator[0]);
}

}  // namespace platform
