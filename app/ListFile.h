#pragma once
// The saved result list (form/ListFileText.h) written through Qt.

#include <string>
#include <vector>

// Writes `lines` to the file `fileName` (bytes of the system's code page), replacing any file
// of that name only once the whole list is written: a failed save leaves the old file as it
// was. A failure raises platform::Error with a message that names the file.
void WriteListFile(const std::string& fileName, const std::vector<std::string>& lines);
