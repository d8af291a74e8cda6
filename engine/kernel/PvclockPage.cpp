#include "engine/kernel/PvclockPage.h"

#include <cmath>

#include "engine/base/CheckedMath.h"
#include "engine/base/Units.h"
#include "engine/base/VersionedRead.h"

namespace engine {

long double PvclockRateHz(const PvclockScaling& scaling) {
  constexpr long double kTwoTo32 = 4294967296.0L;
  const long double unshifted = Divide(static_cast<long double>(kNanosecondsPerSecond) * kTwoTo32,
                                       static_cast<long double>(scaling.Mul));
  return std::ldexp(unshifted, -scaling.Shift);
}

Readout<PvclockScaling> ReadPvclockScaling(const volatile PvclockTimeInfo& record) {
  const auto copy = ReadUnderVersion([&record] { return record.Version; },
                                     [&record] {
                                       PvclockScaling scaling;
                                       scaling.Mul = record.TscToSystemMul;
                                       scaling.Shift = record.TscShift;
                                       scaling.Flags = record.Flags;
                                       return scaling;
                                     },
                                     true);
  if (!copy) {
    return Readout<PvclockScaling>::Missing("the pvclock record was being rewritten at every read");
  }
  if (copy->Mul == 0) {
    return Readout<PvclockScaling>::Missing("the pvclock record holds no scaling (multiplier 0)");
  }
  return Readout<PvclockScaling>::Of(*copy);
}

}  // namespace engine
