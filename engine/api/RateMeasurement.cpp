// MeasureRate and Describe: the precise measurement behind the library's failure
// boundary, and what each of its errors means.

#include "tscrate/RateMeasurement.h"

#include <string>

#include "engine/api/PublicRate.h"
#include "engine/base/FailureBoundary.h"
#include "engine/base/Units.h"
#include "engine/measure/RateMeasurement.h"

namespace engine {

tscrate::Rate PublicRate(Host& host, std::chrono::nanoseconds wait, bool allowUnpinned) {
  // Tested before anything else, so that no measurement is begun on a processor without a counter.
  if (!host.HasCounter()) {
    throw MeasureFailure(tscrate::MeasureError::NoCounter);
  }
  // The cast comes before the division because both operands are integers: 250,000,000 ns becomes
  // 0.25 s, where integer division would give 0.
  const MeasuredRate precise = MeasureRate(
      host, static_cast<long double>(wait.count()) / kNanosecondsPerSecond, allowUnpinned);
  tscrate::Rate rate;
  rate.Hz = static_cast<double>(precise.FrequencyHz);
  rate.UncertaintyHz = static_cast<double>(precise.UncertaintyHz);
  rate.SamplesUsed = precise.SamplesUsed;
  rate.SamplesRejected = precise.SamplesRejected;
  rate.NarrowestBracketCycles = static_cast<double>(precise.NarrowestBracketCycles);
  // MeasureRateOn compares this with the CPU it was asked for and fails with CannotPin when they
  // differ.
  rate.Cpu = precise.PinnedCpu;
  rate.CpusSeen = precise.CpusSeen;
  return rate;
}

// Zero and negative waits are refused, while kLongestWait itself is accepted. Both public calls
// test this before they touch the machine, so a bad wait is reported as InvalidWait and no thread
// is moved.
bool ValidWait(std::chrono::nanoseconds wait) {
  return wait > std::chrono::nanoseconds::zero() && wait <= tscrate::kLongestWait;
}

namespace {

// ClockStopped's sentence naming this system's reference clock, made on the first call and kept,
// as Describe's sentences are static. Memory run out on that call leaves the clock unnamed.
const char* ClockStoppedOnThisSystem() noexcept {
  try {
    // Initialised once even when several threads call together. If building the string throws, the
    // static stays uninitialised and the next call tries again; once built, the pointer returned
    // stays valid until the program's static objects are destroyed.
    static const std::string sentence = ClockStoppedSentence(kSystemReferenceClock);
    return sentence.c_str();
  } catch (...) {
    return "The reference clock does not advance";
  }
}

}  // namespace

}  // namespace engine

namespace tscrate {

// Here the caller decides through AllowUnpinned whether an unpinned thread will do; MeasureRateOn
// passes false, since its answer must belong to one CPU.
RateResult MeasureRate(std::chrono::nanoseconds wait, const MeasureSettings& settings) noexcept {
  if (!engine::ValidWait(wait)) {
    return engine::FailureResult<RateResult>(MeasureError::InvalidWait);
  }
  return engine::ResultOf<RateResult>(
      [&] { return engine::PublicRate(engine::TheMachine(), wait, settings.AllowUnpinned); });
}

const char* ReferenceClock() noexcept {
  return engine::kSystemReferenceClock;
}

// The sentences belong to the library and must not be freed. MeasureFailure and FailureResult fall
// back on them when they are given no detail, so a change of wording here also changes those
// details.
const char* Describe(MeasureError error) noexcept {
  switch (error) {
    case MeasureError::None:
      return "The rate was measured";
    case MeasureError::InvalidWait:
      return "The wait must be above zero and at most a million seconds";
    case MeasureError::NoCounter:
      return "This processor has no time-stamp counter";
    case MeasureError::CannotPin:
      return "The thread cannot be held on one processor";
    case MeasureError::ClockWentBackwards:
      return "The clock or the counter went backwards";
    case MeasureError::ClockStopped:
      return engine::ClockStoppedOnThisSystem();
    case MeasureError::TooBusy:
      return "Too many samples were disturbed; the machine is too busy to measure precisely";
    case MeasureError::InvalidArgument:
      return "An argument lies outside what the call accepts";
    case MeasureError::ThreadMoved:
      return "The thread ran on another processor during the wait, mixing two processors' "
             "counters";
    // Failed shares the final return with values outside the enumeration. With no default label, a
    // compiler can warn when a new error has no case.
    case MeasureError::Failed:
      break;
  }
  return "The measurement failed";
}

}  // namespace tscrate
