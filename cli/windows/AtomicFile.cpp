#include "cli/AtomicFile.h"

#define WIN32_LEAN_AND_MEAN
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cerrno>
#include <climits>
#include <cstring>

#include "cli/InterruptCleanup.h"
#include "cli/windows/WideText.h"

namespace cli {

namespace {

// Names tried for the temporary file before giving up: each is taken only when no file has it,
// and a clash can only come from a file a killed run left behind.
constexpr unsigned kTemporaryNameTries = 100;

std::string Reason(const std::string& what) {
  return what + ": " + std::strerror(errno);
}

// Writes everything, through short writes; _write takes at most an unsigned int at a time.
bool WriteAll(int descriptor, const std::string& content) {
  std::size_t done = 0;
  while (done < content.size()) {
    const std::size_t rest = content.size() - done;
    const auto chunk = static_cast<unsigned>(rest < INT_MAX ? rest : INT_MAX);
    const int written = _write(descriptor, content.data() + done, chunk);
    if (written <= 0) {
      return false;
    }
    done += static_cast<std::size_t>(written);
  }
  return true;
}

// A name no other run of the program uses at the same time: the process's id and the try.
std::string UniqueSuffix(unsigned attempt) {
  return "." + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(attempt);
}

}  // namespace

AtomicFile::~AtomicFile() {
  Remove();
}

std::optional<std::string> AtomicFile::Create(const std::string& path) {
  Remove();
  // A drive's colon ends a folder as a separator does: "D:cpu.prom" lies in D:'s current folder.
  const auto separator = path.find_last_of("/\\:");
  const bool bare = separator == std::string::npos;
  const std::string folder = bare ? "." : path.substr(0, separator + 1);
  const std::string name = bare ? path : path.substr(separator + 1);
  if (name.empty()) {
    return path + " names a folder, not a file";
  }
  const std::optional<std::wstring> widePath = WideFromUtf8(path);
  if (!widePath) {
    return path + " is not valid UTF-8";
  }
  // MoveFileExW cannot replace a folder (nor a link to one), and would say so only once the
  // results are in, after minutes of measuring on a large machine: the folder is refused now,
  // in the words the rename gives on Linux.
  const DWORD attributes = GetFileAttributesW(widePath->c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    errno = EISDIR;
    return Reason("cannot rename the temporary file over " + path);
  }
  // The same leading dot as on Linux: the half-written file does not end in the target's
  // extension, so collectors that read only *.prom files pass it by.
  const std::string stem = folder + (bare ? "/." : ".") + name;
  for (unsigned attempt = 0; attempt < kTemporaryNameTries; ++attempt) {
    const std::string temporary = stem + UniqueSuffix(attempt);
    const std::optional<std::wstring> wide = WideFromUtf8(temporary);
    if (!wide) {
      return path + " is not valid UTF-8";
    }
    // Shared for deletion, so that the Ctrl+C handler can remove the file while it is open, as
    // unlink does on Linux; the system deletes it once the ending process has closed it.
    const HANDLE handle = CreateFileW(wide->c_str(), GENERIC_WRITE,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
      if (GetLastError() == ERROR_FILE_EXISTS) {
        continue;
      }
      return "cannot create a temporary file in " + folder + ": " + LastErrorText();
    }
    const int descriptor = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_BINARY);
    if (descriptor < 0) {
      CloseHandle(handle);
      DeleteFileW(wide->c_str());
      return Reason("cannot create a temporary file in " + folder);
    }
    path_ = path;
    temporary_ = temporary;
    descriptor_ = descriptor;
    RemoveOnInterrupt(temporary_);
    return std::nullopt;
  }
  return "cannot create a temporary file in " + folder + ": every name tried is taken";
}

std::optional<std::string> AtomicFile::Commit(const std::string& content) {
  if (descriptor_ < 0) {
    return std::string("no temporary file to write");
  }
  // The new file keeps the permissions it inherited from its folder when it was created, as any
  // new file there gets them.
  std::optional<std::string> failure;
  if (!WriteAll(descriptor_, content)) {
    failure = Reason("cannot write " + temporary_);
  } else if (_commit(descriptor_) != 0) {
    failure = Reason("cannot flush " + temporary_);
  }
  const int descriptor = descriptor_;
  descriptor_ = -1;
  if (_close(descriptor) != 0 && !failure) {
    failure = Reason("cannot close " + temporary_);
  }
  if (!failure) {
    // Both names were valid UTF-8 when the temporary file was made. The move replaces the
    // target in one step and returns only once it is on the disk.
    const std::wstring from = WideFromUtf8(temporary_).value_or(std::wstring());
    const std::wstring to = WideFromUtf8(path_).value_or(std::wstring());
    if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) ==
        0) {
      failure = "cannot rename the temporary file over " + path_ + ": " + LastErrorText();
    }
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
    _close(descriptor_);
    descriptor_ = -1;
  }
  if (!temporary_.empty()) {
    RemoveOnInterrupt("");
    if (const std::optional<std::wstring> wide = WideFromUtf8(temporary_)) {
      _wunlink(wide->c_str());
    }
    temporary_.clear();
  }
}

}  // namespace cli
