#pragma once
// Texts between Windows' controls and the form: the controls hold UTF-16, the form's texts are
// bytes of the system's code page (CP_ACP), as its number conversions read and write them.

#include <string>

std::wstring ToWide(const std::string& text);
std::string FromWide(const std::wstring& text);
