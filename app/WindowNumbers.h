#pragma once
// Texts between the window's Qt controls and the form: the controls hold Unicode, the form's
// texts are bytes of the system's code page.

#include <QString>
#include <string>

inline QString ToControl(const std::string& text) {
  return QString::fromLocal8Bit(text);
}

inline std::string FromControl(const QString& text) {
  return text.toLocal8Bit().toStdString();
}
