#pragma once
// The engine's one way of saying that a measurement gave no result: thrown with the reason a
// caller of the library receives and a sentence for a user, and turned into the library's error
// values in one place (FailureBoundary.h).

#include <stdexcept>
#include <string>
#include <system_error>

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

// A thread the system would not start (what std::thread throws at the process's limit of threads
// or of memory: EAGAIN), named by its cause, "cannot start a thread: Resource temporarily
// unavailable". What a measurement that needs a thread of its own fails with, and what the
// clocks' checks, which need the library's thread, are refused with.
class ThreadStartFailure : public MeasureFailure {
 public:
  explicit ThreadStartFailure(const std::system_error& error)
      : MeasureFailure(tscrate::MeasureError::Failed,
                       "cannot start a thread: " + error.code().message()) {}
};

}  // namespace engine
