#pragma once
// The refusal of a time for one test (Edit2) that no measurement can use.

#include <string>

#include "platform/Errors.h"

inline platform::ConversionError UnusableTestTime(const std::string& text,
                                                  const std::string& reason) {
  return platform::ConversionError("'" + text + "' is no usable time for one test: " + reason);
}
