// The decimal separator of Windows locales, read by name as the program reads the user's own.

#include <gtest/gtest.h>

#include <string>

#include "platform/windows/LocaleSeparator.h"

namespace {

TEST(LocaleSeparator, EachLocaleGivesItsOwnSeparator) {
  struct Row {
    const wchar_t* locale;
    char separator;
  };
  const Row rows[] = {
      {L"en-US", '.'}, {L"de-DE", ','},
      {L"fr-FR", ','}, {L"de-CH", '.'},  // the language alone does not decide it
      {L"ja-JP", '.'}, {L"xx-XX", '.'},  // a locale that does not exist
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.locale, row.locale + std::wstring(row.locale).size()));
    EXPECT_EQ(platform::LocaleDecimalSeparator(row.locale), row.separator);
  }
}

}  // namespace
