/*
 * Works out how far the kernel steers the system clock away from the raw one, and from that the
 * counter's rate per true second.
 */
#include "cli/TrueSeconds.h"

#include "engine/FloatChecks.h"

namespace cli {

namespace {
constexpr long double kPpmScale = 65536.0L;  // timex.freq holds ppm in 16.16 fixed point
constexpr long double kPartsPerMillion = 1.0e6L;
}  // namespace

TrueSecondsFinding TrueSecondsRate(const engine::Readout<engine::KernelTimeAdjustment>& read,
                                   long double measuredHz) {
  TrueSecondsFinding finding;
  if (!read.Value) {
    finding.Unavailable = read.Reason;
    return finding;
  }
  const engine::KernelTimeAdjustment& adjustment = *read.Value;
  const long double frequencyPpm = adjustment.ScaledFrequencyPpm / kPpmScale;
  const long double tickRatio =
      engine::Divide(static_cast<long double>(adjustment.TickMicroseconds),
                       static_cast<long double>(adjustment.NominalTickMicroseconds));
  // Tick and frequency corrections add up: a tick of 10001 against 10000 gives 1.0001, a scaled
  // frequency of 655360 is 10 ppm, together 1.00011 or 110 ppm. A measured 3000330000 Hz then
  // becomes 3000000000 Hz below.
  const long double systemPerRawSecond = tickRatio + frequencyPpm / kPartsPerMillion;
  finding.CorrectionPpm = (systemPerRawSecond - 1) * kPartsPerMillion;
  finding.Synchronized = adjustment.Synchronized;
  // Checked after the correction is stored, so that the report can still show it without a rate.
  if (!adjustment.Synchronized) {
    finding.Unavailable = "the system clock is not synchronized (no NTP or PTP discipline)";
    return finding;
  }
  finding.TrueRateHz = engine::Divide(measuredHz, systemPerRawSecond);
  return finding;
}

}  // namespace cli
