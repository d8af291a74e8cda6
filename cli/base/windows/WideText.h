#pragma once
// The program's texts are UTF-8; Windows takes and gives file names and command lines as UTF-16
// through its wide calls, which alone reach every name whatever the system's code page.

#include <optional>
#include <string>
#include <string_view>

namespace cli {

// Nothing when text is not valid UTF-8.
std::optional<std::wstring> WideFromUtf8(std::string_view text);

// Unpaired surrogates, which a name may hold, become U+FFFD.
std::string Utf8FromWide(std::wstring_view text);

// The reason Windows gave for the calling thread's last failure, in one line without its full
// stop ("Access is denied").
std::string LastErrorText();

}  // namespace cli
