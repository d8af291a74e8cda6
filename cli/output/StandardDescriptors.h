#pragma once
// A command started with its standard input, output or error closed (`2>&-`, a careless
// daemon) would give their numbers to the next files it opens: with fd 2 free, the temporary file
// of --output is fd 2, and the failure message meant for standard error lands in the results.

namespace cli {

// Opens /dev/null on each closed standard descriptor, as coreutils does, and in the direction it
// is not used in (standard input for writing, the others for reading), so that a write to a
// closed standard output still fails, and says so. False when one is closed and /dev/null cannot
// be opened. Called first thing, before any other file is open.
bool OpenClosedStandardDescriptors();

}  // namespace cli
