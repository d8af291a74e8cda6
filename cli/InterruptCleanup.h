#pragma once
// Ctrl-C in the middle of a test leaves the progress line on the terminal unless someone
// clears it: the handler installed here does, and then ends the process by the same signal, so
// the shell sees the status it expects of an interrupted command.

namespace cli {

// From now on SIGINT and SIGTERM first write "\r\033[K" to fd (the terminal the progress line is
// on), then end the process as the signal would have.
void ClearLineOnInterrupt(int fd);

}  // namespace cli
