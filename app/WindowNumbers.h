#pragma once
// Numbers between the window's controls and the number texts: the controls hold Unicode, the
// conversions work on bytes of the system's code page.

#include <QLineEdit>
#include <QString>
#include <string>

#include "platform/NumberText.h"

constexpr int kNumberPrecision = 12;
constexpr int kNumberDecimals = 4;

// A frequency or deviation as every control and box of the window shows it: fixed notation,
// at most kNumberPrecision significant digits, exactly kNumberDecimals decimals.
inline std::string FormatNumber(long double value) {
  return platform::FloatToStrF(value, platform::FloatFormat::Fixed, kNumberPrecision,
                               kNumberDecimals);
}

inline QString ToControl(const std::string& text) {
  return QString::fromLocal8Bit(text);
}

inline std::string FromControl(const QString& text) {
  return text.toLocal8Bit().toStdString();
}

// Puts a number into an output field with the caret at its start: should a number ever be too
// wide for its field, the leading digits show, as the user reads them, not the last ones.
inline void ShowNumber(QLineEdit& field, const std::string& text) {
  field.setText(ToControl(text));
  field.setCursorPosition(0);
}
