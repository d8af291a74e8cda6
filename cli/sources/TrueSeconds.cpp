/*
 * Turns the kernel's tick and frequency correction into one factor, system seconds per raw second,
 * and divides the measured rate by it.
 */
#include "cli/sources/TrueSeconds.h"

#include "cli/base/ReportUnits.h"
#include "platform/FloatChecks.h"

namespace cli {

namespace {
constexpr long double kPpmScale = 65536.0L;  // timex.freq holds ppm in 16.16 fixed point
}  // namespace

TrueSecondsFinding TrueSecondsRate(const tscrate::TimeAdjustment& adjustment,
                                   long double measuredHz) {
  TrueSecondsFinding finding;
  if (!adjustment.Available) {
    finding.Unavailable = adjustment.Unavailable;
    return finding;
  }
  // A scaled 655360 is 10 ppm; with the tick at its nominal length the factor is 1.00001, and 3
  // GHz measured becomes about 2999970000.3 Hz.
  const long double frequencyPpm = adjustment.ScaledFrequencyPpm / kPpmScale;
  const long double tickRatio =
      platform::Divide(static_cast<long double>(adjustment.TickMicroseconds),
                       static_cast<long double>(adjustment.NominalTickMicroseconds));
  const long double systemPerRawSecond = tickRatio + frequencyPpm / kPartsPerMillion;
  finding.CorrectionPpm = (systemPerRawSecond - 1) * kPartsPerMillion;
  finding.Synchronized = adjustment.Synchronized;
  // The correction is already stored, so an unsynchronized clock still reports it, without a true
  // rate.
  if (!adjustment.Synchronized) {
    finding.Unavailable = "the system clock is not synchronized (no NTP or PTP discipline)";
    return finding;
  }
  finding.TrueRateHz = platform::Divide(measuredHz, systemPerRawSecond);
  return finding;
}

}  // namespace cli
