#include "app/Application.h"

#include <cstdio>

#include "app/Boxes.h"

namespace {

constexpr const char* kUnknownErrorMessage = "An unknown error occurred";

void ShowErrorMessage(const char* message) noexcept {
  try {
    InstalledBoxes().ShowError(message);
  } catch (...) {
    // The box itself failed (no memory): the message still reaches someone.
    std::fprintf(stderr, "%s\n", message);
  }
}

}  // namespace

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {}

void Application::ShowException(const std::exception& error) noexcept {
  ShowErrorMessage(error.what());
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
