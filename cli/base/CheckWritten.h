#pragma once
// Results nobody receives must not end in a status that says they were delivered.

#include <iosfwd>

namespace cli {

// Flushes out and throws platform::Error ("write error: " and the system's reason) when anything
// written to it so far was lost: a full disk, a closed pipe.
void CheckWritten(std::ostream& out);

}  // namespace cli
