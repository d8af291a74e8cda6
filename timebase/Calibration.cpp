// The time-stamp counter reads and the calibration of the counter's rate against the
// performance counter.

#include "platform/FloatChecks.h"
#include "timebase/Timedateu.h"

namespace {
// The estimate's two waits are the doubles nearest 0.001 s and 0.1 s, widened.
constexpr long double kShortWaitSeconds = 0.001;
constexpr long double kEstimateWaitSeconds = 0.1;
constexpr long double kTwoTo16 = 65536.0L;
}  // namespace

long double TimeDate::ReadCount(long double* low, long double* high) {
  const platform::CycleReading reading = machine_.ReadTimeStampCounter();
  // Each half converts on its own, so the 64-bit count is never read as a signed number.
  const long double l = reading.Low;
  const long double h = reading.High;
  if (low != nullptr) {
    *low = l;
    *high = h;
  }
  return (h * kTwoTo16) * kTwoTo16 + l;
}

bool TimeDate::HasPerformanceCounter() {
  std::int64_t ticksPerSecond = 0;
  return machine_.QueryPerformanceFrequency(ticksPerSecond);
}

long double TimeDate::CycleSeconds(long double frequency) {
  return platform::Divide(ReadCount(nullptr, nullptr), frequency);
}

long double TimeDate::SampleCycleSeconds(long double frequency) {
  long double low = 0;
  long double high = 0;
  const long double count = ReadCount(&low, &high);
  CycleCount = count;
  CycleCountLow = low;
  CycleCountHigh = high;
  return platform::Divide(count, frequency);
}

long double TimeDate::Calibrate(long double waitSeconds, long double estimate) {
  std::int64_t ticksPerSecond = 0;
  machine_.QueryPerformanceFrequency(ticksPerSecond);
  const long double f = static_cast<long double>(ticksPerSecond);
  PerformanceFrequency = f;

  // Each performance-counter read sits between two counter reads; their midpoint stands for
  // the moment of the read, which takes out the first-order cost of the call itself.
  const long double t1 = CycleSeconds(estimate);
  std::int64_t p1 = 0;
  machine_.QueryPerformanceCounter(p1);
  const long double t2 = CycleSeconds(estimate);
  const long double start = (t2 + t1) * 0.5L;

  // Busy wait on the counter itself: one read, one division and one comparison per pass, so the
  // loop ends within one read of its target.
  const long double target = start + waitSeconds;
  long double t = 0;
  do {
    t = CycleSeconds(estimate);
  } while (t < target);

  // A fresh read for the end bracket: the loop's last read may be a whole pass old.
  const long double t3 = CycleSeconds(estimate);
  std::int64_t p2 = 0;
  machine_.QueryPerformanceCounter(p2);
  const long double t4 = CycleSeconds(estimate);
  const long double end = (t3 + t4) * 0.5L;

  const long double s1 = platform::Divide(static_cast<long double>(p1), f);
  const long double s2 = platform::Divide(static_cast<long double>(p2), f);
  const long double span = end - start;
  // The quotient first, then the product: estimate * span is the cycles between the midpoints.
  return platform::Checked(platform::Divide(estimate, s2 - s1) * span);
}

long double TimeDate::EstimateFrequency() {
  const long double rough = Calibrate(kShortWaitSeconds, kFirstGuessHz);
  EstimateWaitSeconds = kEstimateWaitSeconds;
  return Calibrate(kEstimateWaitSeconds, rough);
}
