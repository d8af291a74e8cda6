#pragma once
// The refusal of a time for one test (Edit2) that no measurement can use.

#include <string>

#include "engine/Errors.h"

inline engine::ConversionError UnusableTestTime(const std::string& text,
                                                  const std::string& reason) {
  return engine::ConversionError("'" + text + "' is no usable time for one test: " + reason);
}
