#pragma once
// The library's one failure boundary: the engine's work run so that nothing escapes. For the
// calls that give a result, what it threw becomes the result's error value and detail
// (MeasureFailure carries its reason; an exception of any other kind, memory running out, is
// Failed); for the calls that say what the machine says, it becomes the empty answer.

#include <new>
#include <string>
#include <type_traits>
#include <utility>

#include "tscrate/RateMeasurement.h"
#include "engine/base/MeasureFailure.h"

namespace engine {

// A result of type Result (RateResult, OffsetResult, CoreClockResult) with the error and its
// detail: detail itself, or Describe(error) when it is empty.
template <typename Result>
Result FailureResult(tscrate::MeasureError error, const std::string& detail = {}) noexcept {
  Result result;
  result.Error = error;
  try {
    result.Detail = detail.empty() ? std::string(tscrate::Describe(error)) : detail;
  } catch (...) {
    // Out of memory: the error value says enough.
  }
  return result;
}

// Runs work, which returns the result's value, and gives the result.
template <typename Result, typename Work>
Result ResultOf(Work&& work) noexcept {
  try {
    Result result;
    result.Value = std::forward<Work>(work)();
    return result;
  } catch (const MeasureFailure& failure) {
    return FailureResult<Result>(failure.Reason(), failure.what());
  } catch (...) {
    return FailureResult<Result>(tscrate::MeasureError::Failed);
  }
}

// Runs work and gives what it returns, or an empty (value-initialised) answer when it threw: only
// memory running out, since the machine's reads say what they could not read as reasons.
template <typename Work>
auto NothingWhenThrown(Work&& work) noexcept -> decltype(std::forward<Work>(work)()) {
  try {
    return std::forward<Work>(work)();
  } catch (...) {
    if constexpr (!std::is_void_v<decltype(std::forward<Work>(work)())>) {
      return {};
    }
  }
}

}  // namespace engine
