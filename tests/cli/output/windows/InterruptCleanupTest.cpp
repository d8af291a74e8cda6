// A console's Ctrl+C on Windows: a process of its own (the probe beside this
// program) takes the event in the middle of a run, and must end with its line cleared and no
// temporary file left.

#define WIN32_LEAN_AND_MEAN
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <optional>
#include <string>

#include "tests/support/TemporaryFolder.h"

namespace {

namespace fs = std::filesystem;

constexpr DWORD kProbeMilliseconds = 30000;
constexpr DWORD kProbeEndedByItself = 3;

struct Finished {
  DWORD status = 0;
  std::string output;
};

fs::path ProbePath() {
  wchar_t self[MAX_PATH];
  const DWORD length = GetModuleFileNameW(nullptr, self, MAX_PATH);
  return fs::path(std::wstring(self, length)).parent_path() / "interrupt_probe.exe";
}

// Runs the probe in a new console with its standard output on a pipe; nothing when it could
// not be started or did not end in time.
std::optional<Finished> RunProbe(const std::wstring& arguments) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE readEnd = nullptr;
  HANDLE writeEnd = nullptr;
  if (CreatePipe(&readEnd, &writeEnd, &inherit, 0) == 0) {
    return std::nullopt;
  }
  SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdOutput = writeEnd;
  startup.hStdError = writeEnd;
  startup.hStdInput = nullptr;
  std::wstring commandLine = L"\"" + ProbePath().wstring() + L"\" " + arguments;
  PROCESS_INFORMATION process{};
  const BOOL started = CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE,
                                      CREATE_NEW_CONSOLE, nullptr, nullptr, &startup, &process);
  CloseHandle(writeEnd);
  std::optional<Finished> finished;
  if (started != 0) {
    // Its few bytes fit in the pipe, so it ends without a reader; one that hangs is ended here.
    Finished result;
    if (WaitForSingleObject(process.hProcess, kProbeMilliseconds) == WAIT_OBJECT_0 &&
        GetExitCodeProcess(process.hProcess, &result.status) != 0) {
      char buffer[64];
      DWORD got = 0;
      while (ReadFile(readEnd, buffer, sizeof buffer, &got, nullptr) != 0 && got > 0) {
        result.output.append(buffer, got);
      }
      finished = result;
    } else {
      TerminateProcess(process.hProcess, 1);
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
  }
  CloseHandle(readEnd);
  return finished;
}

// Ctrl+Break takes the same handler, but wine 8 delivers no Ctrl+Break a program raises, so
// Ctrl+C alone is raised here.
TEST(InterruptCleanup, CtrlCClearsTheLineRemovesTheTemporaryFileAndEndsTheProcess) {
  const testing_support::TemporaryFolder folder("interrupt-");
  const std::optional<Finished> probe =
      RunProbe(L"\"" + (folder.Path() / "cpu.prom").wstring() + L"\"");
  ASSERT_TRUE(probe) << "the probe did not start or did not end";
  // The status is the system's to choose (STATUS_CONTROL_C_EXIT on Windows); the probe's own
  // would mean the event never ended it.
  EXPECT_NE(probe->status, kProbeEndedByItself);
  EXPECT_EQ(probe->output, "\r\033[K");
  EXPECT_EQ(folder.Entries(), 0);  // the temporary file was there and is gone
}

}  // namespace
