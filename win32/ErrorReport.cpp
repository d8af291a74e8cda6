#include "win32/ErrorReport.h"

#include <cstdio>
#include <exception>
#include <string>

#include "form/Boxes.h"
#include "platform/Errors.h"

namespace {

constexpr const char* kUnknownErrorMessage = "An unknown error occurred";

void ShowErrorMessage(const std::string& message) noexcept {
  try {
    InstalledBoxes().ShowError(message);
  } catch (...) {
    // The box itself failed: the message still reaches someone.
    std::fwrite(message.data(), 1, message.size(), stderr);
    std::fputc('\n', stderr);
  }
}

}  // namespace

void ShowCurrentException() noexcept {
  try {
    throw;
  } catch (const platform::Error& error) {
    ShowErrorMessage(error.Message());
  } catch (const std::exception& error) {
    ShowErrorMessage(error.what());
  } catch (...) {
    ShowErrorMessage(kUnknownErrorMessage);
  }
}
