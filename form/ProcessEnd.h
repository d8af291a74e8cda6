#pragma once
// Ending the process at once, as a refused start-up question does. Tests replace the end so
// they can look at what happened before it.

// Flushes the standard streams and ends the process with `status`, running no destructors and
// no exit handlers. A replacement installed with ReplaceProcessEnd runs first; when it returns,
// the process ends as usual.
[[noreturn]] void EndProcess(int status);

using ProcessEndFunction = void (*)(int status);
// Installs `replacement` (nullptr: none) and returns the one installed before.
ProcessEndFunction ReplaceProcessEnd(ProcessEndFunction replacement);
