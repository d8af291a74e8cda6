#pragma once
// Connects a Qt signal to an event handler: one of the old shape, void Handler(QObject* Sender),
// or one of the form's, void Handler(). An exception that leaves the handler ends it at that
// step and is shown in the error report; what the handler did before stays done, and the window
// goes on. Qt is built without exceptions, so none may leave the slot.

#include <QObject>

#include "app/Application.h"

template <typename Sender, typename Signal, typename Receiver>
QMetaObject::Connection ConnectHandler(Sender* sender, Signal signal, Receiver* receiver,
                                       void (Receiver::*handler)(QObject*)) {
  return QObject::connect(sender, signal, receiver, [sender, receiver, handler] {
    try {
      (receiver->*handler)(sender);
    } catch (...) {
      Application::ShowCurrentException();
    }
  });
}

// The receiver is no QObject: the connection lives as long as the sender.
template <typename Sender, typename Signal, typename Receiver>
QMetaObject::Connection ConnectHandler(Sender* sender, Signal signal, Receiver* receiver,
                                       void (Receiver::*handler)()) {
  return QObject::connect(sender, signal, sender, [receiver, handler] {
    try {
      (receiver->*handler)();
    } catch (...) {
      Application::ShowCurrentException();
    }
  });
}
