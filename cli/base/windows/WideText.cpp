/*
 * Converts text between UTF-8 and UTF-16, asking Windows for the output length first and then
 * filling a string of that size. The last error's words go through the same conversion.
 */
#include "cli/base/windows/WideText.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "platform/windows/SystemErrorWords.h"

namespace cli {

std::optional<std::wstring> WideFromUtf8(std::string_view text) {
  // The call fails on a zero length, so without this an empty text would be taken for invalid
  // UTF-8.
  if (text.empty()) {
    return std::wstring();
  }
  const int size = static_cast<int>(text.size());
  const int length =
      MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), size, nullptr, 0);
  if (length <= 0) {
    return std::nullopt;
  }
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), size, wide.data(), length);
  return wide;
}

std::string Utf8FromWide(std::wstring_view text) {
  if (text.empty()) {
    return std::string();
  }
  const int size = static_cast<int>(text.size());
  const int length =
      WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
  if (length <= 0) {
    return std::string();
  }
  std::string utf8(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), size, utf8.data(), length, nullptr, nullptr);
  return utf8;
}

std::string LastErrorText() {
  // The error code is fetched before the conversion's own Windows calls can replace it.
  return Utf8FromWide(platform::SystemErrorWords(GetLastError()));
}

}  // namespace cli
