#include "cli/AtomicFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace cli {

namespace {

constexpr mode_t kNewFileMode = 0666;

std::string Reason(const std::string& what) {
  return what + ": " + std::strerror(errno);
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

std::optional<std::string> WriteFileAtomically(const std::string& path,
                                               const std::string& content) {
  const auto slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  if (name.empty()) {
    return path + " names a folder, not a file";
  }
  // A leading dot keeps the half-written file out of collectors that read only *.prom files.
  std::string temporary = folder + (slash == std::string::npos ? "/." : ".") + name + ".XXXXXX";
  const int descriptor = mkstemp(temporary.data());
  if (descriptor < 0) {
    return Reason("cannot create a temporary file in " + folder);
  }
  std::optional<std::string> failure;
  if (fchmod(descriptor, kNewFileMode & ~CurrentUmask()) != 0) {
    failure = Reason("cannot set the mode of " + temporary);
  } else if (!WriteAll(descriptor, content)) {
    failure = Reason("cannot write " + temporary);
  } else if (fsync(descriptor) != 0) {
    failure = Reason("cannot flush " + temporary);
  }
  if (close(descriptor) != 0 && !failure) {
    failure = Reason("cannot close " + temporary);
  }
  if (!failure && rename(temporary.c_str(), path.c_str()) != 0) {
    failure = Reason("cannot rename the temporary file over " + path);
  }
  if (failure) {
    unlink(temporary.c_str());
  }
  return failure;
}

}  // namespace cli
