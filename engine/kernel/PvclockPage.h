#pragma once
// The hypervisor's scaling of the time-stamp counter for kvm-clock: the pvclock record that
// KVM publishes to its guests and that the kernel maps into every process for the vDSO.

#include <cstdint>
#include <optional>

#include "engine/base/Readout.h"

namespace engine {

// The layout of the kernel's struct pvclock_vcpu_time_info (an ABI between KVM and its guests).
struct PvclockTimeInfo {
  std::uint32_t Version;  // odd while the hypervisor rewrites the record
  std::uint32_t Pad0;
  std::uint64_t TscTimestamp;
  std::uint64_t SystemTime;
  std::uint32_t TscToSystemMul;
  std::int8_t TscShift;
  std::uint8_t Flags;
  std::uint8_t Pad[2];
};
static_assert(sizeof(PvclockTimeInfo) == 32);

// The clock's nanoseconds advance by ((cycles shifted by TscShift) * Mul) >> 32.
struct PvclockScaling {
  std::uint32_t Mul = 0;
  std::int8_t Shift = 0;
  std::uint8_t Flags = 0;  // bit 0: the hypervisor declares the counter stable across CPUs
};

// The kernel clock's rate from the scaling: 1e9 * 2^32 / mul, scaled by 2^-shift.
long double PvclockRateHz(const PvclockScaling& scaling);

// Bit 0 of the record's flags: the hypervisor promises one stable counter on every CPU.
inline constexpr std::uint8_t kPvclockTscStableBit = 0x01;

// One consistent copy of the scaling from a record in memory, read under its version counter;
// empty with a reason when the hypervisor kept rewriting it or published a zero multiplier.
Readout<PvclockScaling> ReadPvclockScaling(const volatile PvclockTimeInfo& record);

// The whole record as of one version: kvm-clock's nanoseconds for any counter value.
struct PvclockSnapshot {
  std::uint32_t Version = 0;
  std::uint64_t TscTimestamp = 0;
  std::uint64_t SystemTime = 0;
  PvclockScaling Scaling;
};
// A consistent copy (an even version, unchanged across the copy), or empty.
std::optional<PvclockSnapshot> ReadPvclockSnapshot(const volatile PvclockTimeInfo& record);
// Whether the record still holds the snapshot's version.
bool PvclockSnapshotCurrent(const volatile PvclockTimeInfo& record, const PvclockSnapshot& copy);
// kvm-clock's nanoseconds at a counter value, as the kernel computes them: the system time plus
// the cycles since the record's counter value, shifted and scaled by mul / 2^32.
std::uint64_t PvclockNanoseconds(const PvclockSnapshot& copy, std::uint64_t counter);

}  // namespace engine
