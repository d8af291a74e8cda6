#include "cli/AtomicFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "cli/InterruptCleanup.h"

namespace cli {

namespace {

constexpr mode_t kNewFileMode = 0666;

std::string Reason(const std::string& what) {
  return what + ": " + std::strerror(errno);
}

std::string RenameFailure(const std::string& path) {
  return Reason("cannot rename the temporary file over " + path);
}

// Why rename will not put a file over path, in its words, found before any work is done for it
// rather than at the end, after minutes of measuring on a large machine; nothing when it will.
// It refuses a folder (not a symbolic link to one: it replaces the link itself), and another
// user's file in a sticky folder such as /tmp, which only the file's owner, the folder's owner
// and root may replace (root stands here for any holder of CAP_FOWNER).
std::optional<std::string> RenameRefusal(const std::string& path, const std::string& folder) {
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

mode_t CurrentUmask() {
  const mode_t mask = umask(0);
  umask(mask);
  return mask;
}

// Writes everything, through short writes and interruptions.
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

}  // namespace

AtomicFile::~AtomicFile() {
  Remove();
}

std::optional<std::string> AtomicFile::Create(const std::string& path) {
  Remove();
  const auto slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  if (name.empty()) {
    return path + " names a folder, not a file";
  }
  if (std::optional<std::string> refusal = RenameRefusal(path, folder)) {
    return refusal;
  }
  // A leading dot keeps the half-written file out of collectors that read only *.prom files.
  std::string temporary = folder + (slash == std::string::npos ? "/." : ".") + name + ".XXXXXX";
  const int descriptor = mkstemp(temporary.data());
  if (descriptor < 0) {
    return Reason("cannot create a temporary file in " + folder);
  }
  path_ = path;
  temporary_ = temporary;
  descriptor_ = descriptor;
  RemoveOnInterrupt(temporary_);
  return std::nullopt;
}

std::optional<std::string> AtomicFile::Commit(const std::string& content) {
  if (descriptor_ < 0) {
    return std::string("no temporary file to write");
  }
  std::optional<std::string> failure;
  if (fchmod(descriptor_, kNewFileMode & ~CurrentUmask()) != 0) {
    failure = Reason("cannot set the mode of " + temporary_);
  } else if (!WriteAll(descriptor_, content)) {
    failure = Reason("cannot write " + temporary_);
  } else if (fsync(descriptor_) != 0) {
    failure = Reason("cannot flush " + temporary_);
  }
  const int descriptor = descriptor_;
  descriptor_ = -1;
  if (close(descriptor) != 0 && !failure) {
    failure = Reason("cannot close " + temporary_);
  }
  if (!failure && rename(temporary_.c_str(), path_.c_str()) != 0) {
    failure = RenameFailure(path_);
  }
  if (failure) {
    Remove();
  } else {
    RemoveOnInterrupt("");  // renamed: nothing is left to remove
    temporary_.clear();
  }
  return failure;
}

void AtomicFile::Remove() {
  if (descriptor_ >= 0) {
    close(descriptor_);
    descriptor_ = -1;
  }
  if (!temporary_.empty()) {
    RemoveOnInterrupt("");
    unlink(temporary_.c_str());
    temporary_.clear();
  }
}

}  // namespace cli
