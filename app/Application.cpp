#include "app/Application.h"

#include <QDir>
#include <QIcon>
#include <cstdio>
#include <string>
#include <string_view>

#include "form/Boxes.h"
#include "form/DesktopBoxes.h"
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

// data/icon.svg as the build rendered it, at every size it was rendered at.
QIcon ProgramIcon() {
  QIcon icon;
  const QDir folder(QStringLiteral(":/icon"));
  for (const QString& name : folder.entryList(QDir::Files)) {
    icon.addFile(folder.filePath(name));
  }
  return icon;
}

}  // namespace

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {
  // The name of the desktop entry, so that docks and window lists match the window to it.
  setDesktopFileName(QStringLiteral(CPUFREQ_APP_ID));
  // The main window and every box show it.
  setWindowIcon(ProgramIcon());
  // Every box of the program is a Qt box, unless a test installs others over them.
  static DesktopBoxes boxes;
  InstallBoxes(&boxes);
}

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
