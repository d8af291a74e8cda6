// Writing a file whole on Windows: a new file of a name no other run uses, _commit, and
// MoveFileExW replacing the target and writing through to the disk; a device or a pipe written
// to as it is. Paths are UTF-8.

#include "cli/output/AtomicFileCalls.h"

#define WIN32_LEAN_AND_MEAN
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cerrno>
#include <climits>
#include <cstring>

#include "cli/base/windows/WideText.h"

namespace cli::atomic_file {

namespace {

// Names tried for the temporary file before giving up: each is taken only when no file has it,
// and a clash can only come from a file a killed run left behind.
constexpr unsigned kTemporaryNameTries = 100;

std::string Reason(const std::string& what) {
  return what + ": " + std::strerror(errno);
}

// A name no other run of the program uses at the same time: the process's id and the try.
std::string UniqueSuffix(unsigned attempt) {
  return "." + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(attempt);
}

}  // namespace

// A drive's colon ends a folder as a separator does: "D:cpu.prom" lies in D:'s current folder.
PathParts SplitPath(const std::string& path) {
  const auto separator = path.find_last_of("/\\:");
  const bool bare = separator == std::string::npos;
  return PathParts{bare ? "." : path.substr(0, separator + 1),
                   bare ? path : path.substr(separator + 1), bare};
}

// Replaced, NUL would not take the results as the command's users expect of it, nor would a
// named pipe or the console (CON): what is not a file on a disk is opened and written to as it is.
// Opening a file on the disk to find that out changes nothing in it.
std::optional<std::string> OpenStream(const std::string& path, int& descriptor) {
  descriptor = -1;
  const std::optional<std::wstring> widePath = WideFromUtf8(path);
  if (!widePath) {
    return std::nullopt;  // ReplaceRefusal says why
  }
  const HANDLE handle =
      CreateFileW(widePath->c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    return std::nullopt;  // a new file, a folder, or one the rename will say why it cannot replace
  }
  const DWORD type = GetFileType(handle);
  if (type != FILE_TYPE_CHAR && type != FILE_TYPE_PIPE) {
    CloseHandle(handle);
    return std::nullopt;
  }
  descriptor = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_BINARY);
  if (descriptor < 0) {
    CloseHandle(handle);
    return Reason("cannot open " + path);
  }
  return std::nullopt;
}

// MoveFileExW cannot replace a folder (nor a link to one), and would say so only once the
// results are in, after minutes of measuring on a large machine: the folder is refused now, in
// the words the rename gives on Linux.
std::optional<std::string> ReplaceRefusal(const std::string& path, const std::string&) {
  const std::optional<std::wstring> widePath = WideFromUtf8(path);
  if (!widePath) {
    return path + " is not valid UTF-8";
  }
  const DWORD attributes = GetFileAttributesW(widePath->c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    errno = EISDIR;
    return Reason("cannot rename the temporary file over " + path);
  }
  return std::nullopt;
}

std::optional<std::string> CreateTemporary(const std::string& stem, const std::string& folder,
                                           std::string& temporary, int& descriptor) {
  // The stem is the target's folder and name, which ReplaceRefusal found valid UTF-8.
  for (unsigned attempt = 0; attempt < kTemporaryNameTries; ++attempt) {
    const std::string name = stem + UniqueSuffix(attempt);
    const std::wstring wide = WideFromUtf8(name).value_or(std::wstring());
    // Shared for deletion, so that the Ctrl+C handler can remove the file while it is open, as
    // unlink does on Linux; the system deletes it once the ending process has closed it.
    const HANDLE handle = CreateFileW(wide.c_str(), GENERIC_WRITE,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
      if (GetLastError() == ERROR_FILE_EXISTS) {
        continue;
      }
      return "cannot create a temporary file in " + folder + ": " + LastErrorText();
    }
    const int opened = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_BINARY);
    if (opened < 0) {
      CloseHandle(handle);
      DeleteFileW(wide.c_str());
      return Reason("cannot create a temporary file in " + folder);
    }
    temporary = name;
    descriptor = opened;
    return std::nullopt;
  }
  return "cannot create a temporary file in " + folder + ": every name tried is taken";
}

// The new file keeps the permissions it inherited from its folder when it was created, as any
// new file there gets them.
std::optional<std::string> PrepareForReaders(int, const std::string&, const std::string&) {
  return std::nullopt;
}

// _write takes at most an unsigned int at a time.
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

int Flush(int descriptor) {
  return _commit(descriptor);
}

int Close(int descriptor) {
  return _close(descriptor);
}

// Both names were valid UTF-8 when the temporary file was made. The move replaces the target in
// one step and returns only once it is on the disk.
std::optional<std::string> Replace(const std::string& temporary, const std::string& path) {
  const std::wstring from = WideFromUtf8(temporary).value_or(std::wstring());
  const std::wstring to = WideFromUtf8(path).value_or(std::wstring());
  if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) ==
      0) {
    return "cannot rename the temporary file over " + path + ": " + LastErrorText();
  }
  return std::nullopt;
}

// MOVEFILE_WRITE_THROUGH has put the folder's entry on the disk already.
int FlushFolder(const std::string&) {
  return 0;
}

void Delete(const std::string& temporary) {
  if (const std::optional<std::wstring> wide = WideFromUtf8(temporary)) {
    _wunlink(wide->c_str());
  }
}

}  // namespace cli::atomic_file
