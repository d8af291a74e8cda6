#pragma once
// What main needs of Windows: a console that shows the progress line, and the command line in
// the UTF-8 the rest of the program speaks.

#include <string>
#include <vector>

namespace cli {

// Whether standard error is a console that can show the progress line: its "\r\033[K" needs the
// console's handling of terminal sequences, which is switched on here (Windows 10 and later).
// A redirected standard error, or an older console, gets no progress line.
bool PrepareErrorConsole();

// The program's arguments after its name, in UTF-8. main's own come in the system's code page,
// in which a file name of another script is lost.
std::vector<std::string> CommandLineArguments();

}  // namespace cli
