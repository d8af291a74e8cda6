#pragma once
// Windows' own wording of a failure, for the command's and the window's error texts.

#include <string>

namespace platform {

// The system's message for the error code (GetLastError's), in one line without the full stop
// and line break the system ends it with; "error N" when the system has none.
std::wstring SystemErrorWords(unsigned long code);

}  // namespace platform
