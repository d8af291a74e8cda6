#include "win32/ListFile.h"

#include <windows.h>

#include "form/ListFileText.h"
#include "platform/Errors.h"
#include "platform/windows/SystemErrorWords.h"
#include "win32/Wide.h"

namespace {

// The system's own wording of the last error, without its line end.
std::string LastErrorText() {
  return FromWide(platform::SystemErrorWords(GetLastError()));
}

[[noreturn]] void Fail(const std::string& fileName, const std::string& reason) {
  throw platform::Error("Cannot save the list to \"" + fileName + "\": " + reason);
}

// The new file beside the target, removed unless it has taken the target's place.
class PartFile {
 public:
  explicit PartFile(std::wstring name) : name_(std::move(name)) {}
  ~PartFile() {
    if (handle_ != INVALID_HANDLE_VALUE) {
      CloseHandle(handle_);
    }
    if (!placed_) {
      DeleteFileW(name_.c_str());
    }
  }
  PartFile(const PartFile&) = delete;
  PartFile& operator=(const PartFile&) = delete;

  bool Create() {
    handle_ = CreateFileW(name_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                          FILE_ATTRIBUTE_NORMAL, nullptr);
    return handle_ != INVALID_HANDLE_VALUE;
  }
  bool Write(const std::string& bytes) {
    DWORD written = 0;
    return WriteFile(handle_, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) !=
               0 &&
           written == bytes.size();
  }
  bool Close() {
    const bool flushed = FlushFileBuffers(handle_) != 0;
    const bool closed = CloseHandle(handle_) != 0;
    handle_ = INVALID_HANDLE_VALUE;
    return flushed && closed;
  }
  bool Replace(const std::wstring& target) {
    placed_ = MoveFileExW(name_.c_str(), target.c_str(),
                          MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
    return placed_;
  }

 private:
  std::wstring name_;
  HANDLE handle_ = INVALID_HANDLE_VALUE;
  bool placed_ = false;
};

}  // namespace

void WriteListFile(const std::string& fileName, const std::vector<std::string>& lines) {
  const std::wstring target = ToWide(fileName);
  // The list goes to a new file in the target's folder, which takes the target's place in one
  // rename once everything is on disk; a direct write would truncate the target first.
  PartFile part(target + L".part");
  if (!part.Create()) {
    Fail(fileName, LastErrorText());
  }
  if (!part.Write(ListFileBytes(lines))) {
    Fail(fileName, LastErrorText());
  }
  if (!part.Close()) {
    Fail(fileName, LastErrorText());
  }
  if (!part.Replace(target)) {
    Fail(fileName, LastErrorText());
  }
}
