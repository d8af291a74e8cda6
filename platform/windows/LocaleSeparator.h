#pragma once
// The decimal separator of a Windows locale, which the number texts write and read on Windows.

namespace platform {

// The separator of the locale named localeName ("de-DE"), or of the user's own locale, with the
// changes made to it in the system's settings, when localeName is null. '.' when the locale is
// unknown or its separator is not one visible ASCII character: the number texts are bytes, and
// a blank would be taken for the blanks around a number.
char LocaleDecimalSeparator(const wchar_t* localeName);

}  // namespace platform
