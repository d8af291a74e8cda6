// Writing a file whole on Linux: mkstemp, the mode, owner and group of the file replaced, fsync,
// rename and fsync of the folder; and a device, FIFO or socket opened as the kernel allows.

#include "cli/output/AtomicFileCalls.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "cli/output/AtomicFileSyscalls.h"

namespace cli::atomic_file {

namespace {

constexpr mode_t kNewFileMode = 0666;
constexpr mode_t kPermissionBits = 0777;
constexpr mode_t kModeBits = 07777;  // the permissions with set-user-ID, set-group-ID and sticky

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

bool IsStreamType(mode_t mode) {
  return S_ISCHR(mode) || S_ISBLK(mode) || S_ISFIFO(mode) || S_ISSOCK(mode);
}

// The process's standard output or error when target is the very file it has open, else -1.
int StandardDescriptorOf(const struct stat& target) {
  for (const int standard : {STDOUT_FILENO, STDERR_FILENO}) {
    struct stat open {};
    if (fstat(standard, &open) == 0 && open.st_dev == target.st_dev &&
        open.st_ino == target.st_ino) {
      return standard;
    }
  }
  return -1;
}

}  // namespace

Syscalls& SyscallsInUse() {
  static Syscalls calls{fsync, rename};
  return calls;
}

PathParts SplitPath(const std::string& path) {
  const auto slash = path.rfind('/');
  const bool bare = slash == std::string::npos;
  return PathParts{bare ? "." : path.substr(0, slash + 1), bare ? path : path.substr(slash + 1),
                   bare};
}

// Renamed over, /dev/null would become a regular file for every process of the system (a run as
// root may), and /dev/stdout or a FIFO would never pass the results on: what is not a file on a
// disk takes them as a shell's redirection gives them. The path is followed by open(2), so the
// kernel's own checks apply to its links: with fs.protected_symlinks, a link that another user
// planted in a sticky folder such as /tmp is refused, and so is any path it will not follow. A
// link to a regular file is not followed, it is replaced (ReplaceRefusal), lest a planted link
// aim a root run at any file of the system; but one that leads to the standard output or error
// is written to through that descriptor, which is the process's own (a socket under systemd's
// journal cannot be opened by its path at all).
std::optional<std::string> OpenStream(const std::string& path, int& descriptor) {
  descriptor = -1;
  struct stat entry {};
  if (lstat(path.c_str(), &entry) != 0) {
    return std::nullopt;  // a new file
  }
  struct stat target {};
  if (stat(path.c_str(), &target) != 0) {
    if (errno == ENOENT || errno == ENOTDIR || errno == ELOOP) {
      return std::nullopt;  // a link that leads nowhere: replaced, as any link to a file
    }
    return Reason("cannot open " + path);
  }
  const int standard = S_ISLNK(entry.st_mode) ? StandardDescriptorOf(target) : -1;
  if (standard >= 0) {
    descriptor = fcntl(standard, F_DUPFD_CLOEXEC, 0);
    return descriptor < 0 ? std::optional(Reason("cannot write to " + path)) : std::nullopt;
  }
  if (!IsStreamType(target.st_mode)) {
    return std::nullopt;
  }
  // A FIFO's open waits for a reader, as the shell's does.
  descriptor = open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
  if (descriptor < 0) {
    return Reason("cannot open " + path);
  }
  struct stat opened {};
  if (fstat(descriptor, &opened) != 0 || !IsStreamType(opened.st_mode)) {
    close(descriptor);  // nothing was written: a file put there meanwhile is as it was
    descriptor = -1;
    return path + " was replaced while it was being opened";
  }
  return std::nullopt;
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
  descriptor = mkostemp(temporary.data(), O_CLOEXEC);
  if (descriptor < 0) {
    return Reason("cannot create a temporary file in " + folder);
  }
  return std::nullopt;
}

// A regular file replaced keeps its mode, and its owner and group where this process may give
// them (root may; another user may keep a group of theirs), so that the readers it had can still
// read it. Owner first: chown clears set-user-ID and set-group-ID, which are kept only with both.
// Any other path gets the mode a newly created file gets (0666 less the umask), not mkstemp's
// 0600, so that a collector running as another user can read it. (A link is replaced, not its
// target: the new file is the process's own.)
std::optional<std::string> PrepareForReaders(int descriptor, const std::string& temporary,
                                             const std::string& path) {
  struct stat old {};
  mode_t mode = kNewFileMode & ~CurrentUmask();
  if (lstat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode)) {
    const bool bothKept = fchown(descriptor, old.st_uid, old.st_gid) == 0;
    if (!bothKept) {
      static_cast<void>(fchown(descriptor, static_cast<uid_t>(-1), old.st_gid));
    }
    mode = old.st_mode & (bothKept ? kModeBits : kPermissionBits);
  }
  if (fchmod(descriptor, mode) != 0) {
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
  return SyscallsInUse().Fsync(descriptor);
}

int Close(int descriptor) {
  return close(descriptor);
}

std::optional<std::string> Replace(const std::string& temporary, const std::string& path) {
  if (SyscallsInUse().Rename(temporary.c_str(), path.c_str()) != 0) {
    return RenameFailure(path);
  }
  return std::nullopt;
}

// The rename is an entry of the folder's, on the disk only once the folder is flushed. A file
// system that cannot flush a folder says EINVAL: it has no more to give.
int FlushFolder(const std::string& folder) {
  const int descriptor = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (descriptor < 0) {
    return -1;
  }
  const int flushed = SyscallsInUse().Fsync(descriptor);
  const int error = errno;
  close(descriptor);
  errno = error;
  return flushed != 0 && error == EINVAL ? 0 : flushed;
}

void Delete(const std::string& temporary) {
  unlink(temporary.c_str());
}

}  // namespace cli::atomic_file
