// Writing a file whole on Linux: mkstemp, the mode a new file gets, fsync and rename.

#include "cli/output/AtomicFileCalls.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace cli::atomic_file {

namespace {

constexpr mode_t kNewFileMode = 0666;

std::string Reason(const std::string& what) {
  return what + ": " + std::strerror(errno);
}

std::string RenameFailure(const std::string& path) {
  return Reason("cannot rename the temporary file over " + path);
}

mode_t CurrentUmask() {
  const mode_t mask = umask(0);
  umask(mask);
  return mask;
}

}  // namespace

PathParts SplitPath(const std::string& path) {
  const auto slash = path.rfind('/');
  const bool bare = slash == std::string::npos;
  return PathParts{bare ? "." : path.substr(0, slash + 1), bare ? path : path.substr(slash + 1),
                   bare};
}

// Rename refuses a folder (not a symbolic link to one: it replaces the link itself), and another
// user's file in a sticky folder such as /tmp, which only the file's owner, the folder's owner
// and root may replace (root stands here for any holder of CAP_FOWNER). Found now rather than at
// the end, after minutes of measuring on a large machine.
std::optional<std::string> ReplaceRefusal(const std::string& path, const std::string& folder) {
  struct stat target {};
  if (lstat(path.c_str(), &target) != 0) {
    return std::nullopt;  // nothing to replace; a folder missing mkstemp reports
  }
  if (S_ISDIR(target.st_mode)) {
    errno = EISDIR;
    return RenameFailure(path);
  }
  struct stat place {};
  const uid_t user = geteuid();
  if (stat(folder.c_str(), &place) == 0 && (place.st_mode & S_ISVTX) != 0 && user != 0 &&
      target.st_uid != user && place.st_uid != user) {
    errno = EPERM;
    return RenameFailure(path);
  }
  return std::nullopt;
}

std::optional<std::string> CreateTemporary(const std::string& stem, const std::string& folder,
                                           std::string& temporary, int& descriptor) {
  temporary = stem + ".XXXXXX";
  descriptor = mkstemp(temporary.data());
  if (descriptor < 0) {
    return Reason("cannot create a temporary file in " + folder);
  }
  return std::nullopt;
}

// The mode a newly created file gets (0666 less the umask), not mkstemp's 0600, so that a
// collector running as another user can read it.
std::optional<std::string> PrepareForReaders(int descriptor, const std::string& temporary) {
  if (fchmod(descriptor, kNewFileMode & ~CurrentUmask()) != 0) {
    return Reason("cannot set the mode of " + temporary);
  }
  return std::nullopt;
}

// Through short writes and interruptions.
bool WriteAll(int descriptor, const std::string& content) {
  std::size_t done = 0;
  while (done < content.size()) {
    const ssize_t written = write(descriptor, content.data() + done, content.size() - done);
    if (written < 0 && errno == EINTR) {
      continue;
    }
    if (written <= 0) {
      return false;
    }
    done += static_cast<std::size_t>(written);
  }
  return true;
}

int Flush(int descriptor) {
  return fsync(descriptor);
}

int Close(int descriptor) {
  return close(descriptor);
}

std::optional<std::string> Replace(const std::string& temporary, const std::string& path) {
  if (rename(temporary.c_str(), path.c_str()) != 0) {
    return RenameFailure(path);
  }
  return std::nullopt;
}

void Delete(const std::string& temporary) {
  unlink(temporary.c_str());
}

}  // namespace cli::atomic_file
