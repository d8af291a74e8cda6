#pragma once
// Writing a file whole or not at all: readers of the file (a metrics collector scraping a
// folder, a script) see either the old content or the new, never a part.

#include <optional>
#include <string>

namespace cli {

// Writes content to a new temporary file in the folder of path, flushes it to the disk and
// renames it over path. Returns nothing when done, else the reason in one line; on failure the
// temporary file is removed and the file at path is as it was. The new file gets the mode a
// newly created file gets (0666 less the umask), not mkstemp's 0600, so that a collector
// running as another user can read it.
std::optional<std::string> WriteFileAtomically(const std::string& path, const std::string& content);

}  // namespace cli
