#include "engine/kernel/PvclockPage.h"

#include <atomic>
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

namespace {

// The whole record, copied under its version (an odd one marks a write in progress); empty when
// every attempt met the hypervisor rewriting it.
std::optional<PvclockSnapshot> CopyUnderVersion(const volatile PvclockTimeInfo& record) {
  return ReadUnderVersion([&record] { return record.Version; },
                          [&record] {
                            PvclockSnapshot snapshot;
                            snapshot.Version = record.Version;
                            snapshot.TscTimestamp = record.TscTimestamp;
                            snapshot.SystemTime = record.SystemTime;
                            snapshot.Scaling.Mul = record.TscToSystemMul;
                            snapshot.Scaling.Shift = record.TscShift;
                            snapshot.Scaling.Flags = record.Flags;
                            return snapshot;
                          },
                          true);
}

}  // namespace

Readout<PvclockScaling> ReadPvclockScaling(const volatile PvclockTimeInfo& record) {
  const std::optional<PvclockSnapshot> copy = CopyUnderVersion(record);
  if (!copy) {
    return Readout<PvclockScaling>::Missing("the pvclock record was being rewritten at every read");
  }
  if (copy->Scaling.Mul == 0) {
    return Readout<PvclockScaling>::Missing("the pvclock record holds no scaling (multiplier 0)");
  }
  return Readout<PvclockScaling>::Of(copy->Scaling);
}

std::optional<PvclockSnapshot> ReadPvclockSnapshot(const volatile PvclockTimeInfo& record) {
  const std::optional<PvclockSnapshot> copy = CopyUnderVersion(record);
  if (!copy || copy->Scaling.Mul == 0 || (copy->Version & 1u) != 0) {
    return std::nullopt;
  }
  return copy;
}

bool PvclockSnapshotCurrent(const volatile PvclockTimeInfo& record, const PvclockSnapshot& copy) {
  std::atomic_thread_fence(std::memory_order_acquire);
  return record.Version == copy.Version;
}

std::uint64_t PvclockNanoseconds(const PvclockSnapshot& copy, std::uint64_t counter) {
  __extension__ typedef unsigned __int128 Wide;
  std::uint64_t delta = counter - copy.TscTimestamp;
  if (copy.Scaling.Shift < 0) {
    delta >>= -copy.Scaling.Shift;
  } else {
    delta <<= copy.Scaling.Shift;
  }
  return copy.SystemTime +
         static_cast<std::uint64_t>((static_cast<Wide>(delta) * copy.Scaling.Mul) >> 32);
}

}  // namespace engine
