#include "app/Application.h"

#include <cstdio>
#include <string>
#include <string_view>

#include "app/Boxes.h"
#include "platform/Errors.h"

namespace {

constexpr const char* kUnknownErrorMessage = "An unknown error occurred";

void ShowErrorMessage(std::string_view message) noexcept {
  try {
    InstalledBoxes().ShowError(std::string(message));
  } catch (...) {
    // The box itself failed (no memory): the message still reaches someone.
    std::fwrite(message.data(), 1, message.size(), stderr);
    std::fputc('\n', stderr);
  }
}

}  // namespace

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {}

void Application::ShowException(const std::exception& error) noexcept {
  if (const auto* ours = dynamic_cast<const platform::Error*>(&error)) {
    ShowErrorMessage(ours->Message());
  } else {
    ShowErrorMessage(error.what());
  }
}

void Application::ShowCurrentException() noexcept {
  try {
    throw;
  } catch (const std::exception& error) {
    ShowException(error);
  } catch (...) {
    ShowErrorMessage(kUnknownErrorMessage);
  }
}

bool Application::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (...) {
    ShowCurrentException();
    return false;
  }
}
