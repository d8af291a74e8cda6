#pragma once
// Ctrl-C in the middle of a test leaves the progress line on the terminal, and a temporary file
// of --output beside its target, unless someone cleans up: the handler installed here does, on
// every signal from outside that would end the process (Ctrl-C, a closed terminal or ssh session,
// kill, a reader gone, a limit reached), and then ends the process by the same signal, so the
// shell sees the status it expects of an interrupted command. A signal the command was started
// with ignored stays ignored, and one another part of the process handles stays its own. On
// Windows the same is done for the console's Ctrl+C, Ctrl+Break and close events, which stand
// for the signals there: the handler cleans up, then leaves the event to the system's own
// handler, which ends the process.

#include <string>

namespace cli {

// From now on those signals first write "\r\033[K" to fd (the terminal the progress line is
// on), then end the process as the signal would have.
void ClearLineOnInterrupt(int fd);

// From now on those signals first remove the file at path (before they end the process as
// above), beside those given before, until KeepOnInterrupt forgets it: a run's --output and its
// --plot each have a temporary file. The path is copied here (on Windows as UTF-16), so that
// the handler has only to unlink it. At most kMostRemovedOnInterrupt at once; beyond them a path
// is not removed.
inline constexpr int kMostRemovedOnInterrupt = 2;
void RemoveOnInterrupt(const std::string& path);
void KeepOnInterrupt(const std::string& path);

// From now on Ctrl-C and SIGTERM (on Windows Ctrl+C and Ctrl+Break) end nothing: they set the
// flag StopAsked reads, and the caller, a watch that runs until it is stopped, ends its work,
// says what it found and returns. One ignored when the command started stays ignored; the other
// signals still clean up and end the process.
void StopOnInterrupt();
bool StopAsked();

}  // namespace cli
