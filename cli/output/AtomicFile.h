#pragma once
// Writing a file whole or not at all: readers of the file (a metrics collector scraping a
// folder, a script) see either the old content or the new, never a part.

#include <optional>
#include <string>

namespace cli {

// A new file's content on its way to path: a temporary file in path's folder, renamed over path
// once it is written and flushed to the disk, and the folder flushed after it, so that the rename
// outlives a crash too. The temporary file is created first, and a path the rename would refuse
// (a folder; on Linux another user's file in a sticky folder such as /tmp) is refused with its
// reason, so that a path that cannot be written fails before any work is done for it (one that
// becomes such meanwhile still fails the rename, at the end). A symbolic link is replaced, not
// followed. The temporary file is removed on every way out short of Commit: when the object goes,
// and on the signals that end the process (InterruptCleanup.h). One at a time: the signal handler
// knows of the latest one only. A path that is not a file on a disk (on Linux a device such as
// /dev/null, a FIFO or a socket, directly or through links, or /dev/stdout) is opened at Create
// instead and written to at Commit as a stream, never replaced. On Windows, where the path is
// UTF-8, the rename is MoveFileExW replacing the target and writing through to the disk, a
// stream is a device such as NUL or a pipe, and the signals are the console's Ctrl+C, Ctrl+Break
// and close events.
class AtomicFile {
 public:
  AtomicFile() = default;
  ~AtomicFile();
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  // Creates the temporary file for path. Returns nothing when done, else the reason in one line.
  std::optional<std::string> Create(const std::string& path);

  // Writes content to the temporary file, flushes it to the disk and renames it over path (or
  // writes it to the stream). Returns nothing when done, else the reason in one line; on a
  // failure before the rename the temporary file is removed and the file at path is as it was.
  // On Linux the new file gets the mode, owner and group of the regular file it replaces (the
  // owner and group where the process may set them), else the mode a newly created file gets
  // (0666 less the umask), not mkstemp's 0600, so that a collector running as another user can
  // read it; a file of several hard links is split, the new one under path alone. On Windows it
  // gets the permissions a file created in its folder inherits.
  std::optional<std::string> Commit(const std::string& content);

 private:
  std::optional<std::string> CommitToStream(const std::string& content);
  void Remove();

  std::string path_;
  std::string folder_;
  std::string temporary_;  // empty when there is none, as for a stream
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
