#pragma once
// The engine's one way of saying that a measurement gave no result: thrown with the reason a
// caller of the library receives and a sentence for a user, and turned into the library's error
// values in one place (FailureBoundary.h).

#include <stdexcept>
#include <string>

#include "tscrate/RateMeasurement.h"

namespace engine {

class MeasureFailure : public std::runtime_error {
 public:
  // An empty detail stands for Describe(reason).
  explicit MeasureFailure(tscrate::MeasureError reason, const std::string& detail = {})
      : std::runtime_error(detail.empty() ? std::string(tscrate::Describe(reason)) : detail),
        reason_(reason) {}

  tscrate::MeasureError Reason() const noexcept { return reason_; }

 private:
  tscrate::MeasureError reason_;
};

}  // namespace engine
