#pragma once
// Writing a file whole or not at all: readers of the file (a metrics collector scraping a
// folder, a script) see either the old content or the new, never a part.

#include <optional>
#include <string>

namespace cli {

// A new file's content on its way to path: a temporary file in path's folder, renamed over path
// once it is written and flushed to the disk. The temporary file is created first, and a path
// the rename would refuse (a folder; on Linux another user's file in a sticky folder such as
// /tmp) is refused with its reason, so that a path that cannot be written fails before any work
// is done for it (one that becomes such meanwhile still fails the rename, at the end). The
// temporary file is removed on every way out short of Commit: when the object goes, and on
// SIGINT or SIGTERM (InterruptCleanup.h). One at a time: the signal handler knows of the latest
// one only. On Windows, where the path is UTF-8, the rename is MoveFileExW replacing the target
// and writing through to the disk, and the signals are the console's Ctrl+C, Ctrl+Break and
// close events.
class AtomicFile {
 public:
  AtomicFile() = default;
  ~AtomicFile();
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  // Creates the temporary file for path. Returns nothing when done, else the reason in one line.
  std::optional<std::string> Create(const std::string& path);

  // Writes content to the temporary file, flushes it to the disk and renames it over path.
  // Returns nothing when done, else the reason in one line; on failure the temporary file is
  // removed and the file at path is as it was. The new file gets the mode a newly created file
  // gets (0666 less the umask), not mkstemp's 0600, so that a collector running as another user
  // can read it. On Windows it gets the permissions a file created in its folder inherits.
  std::optional<std::string> Commit(const std::string& content);

 private:
  void Remove();

  std::string path_;
  std::string temporary_;  // empty when there is none
  int descriptor_ = -1;
};

// Create and Commit in one.
inline std::optional<std::string> WriteFileAtomically(const std::string& path,
                                                      const std::string& content) {
  AtomicFile file;
  if (std::optional<std::string> failure = file.Create(path)) {
    return failure;
  }
  return file.Commit(content);
}

}  // namespace cli
