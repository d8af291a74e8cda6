#pragma once
// The application object: the title that the plain boxes and the error report carry, and the
// error report for any exception that would otherwise leave an event handler.

#include <QApplication>
#include <exception>

#include "form/FormTexts.h"

class Application : public QApplication {
 public:
  static constexpr const char* Title = kApplicationTitle;

  Application(int& argc, char** argv);

  // Shows the exception's message in the error report. Never throws.
  static void ShowException(const std::exception& error) noexcept;
  // The same for the exception being handled; call only inside a catch block. Exceptions that
  // are not std::exception get a general message. Never throws.
  static void ShowCurrentException() noexcept;

  // Qt is built without exceptions, so none may unwind through its frames. Handlers are
  // connected through ConnectHandler, which reports their exceptions itself; this catches
  // whatever reaches the event dispatch by another road.
  bool notify(QObject* receiver, QEvent* event) override;
};
