#pragma once
// The hypervisor's scaling of the time-stamp counter for kvm-clock: the pvclock record that
// KVM publishes to its guests and that the kernel maps into every process for the vDSO.

#include <cstdint>

#include "engine/Readout.h"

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

// One consistent copy of the scaling from a record in memory, read under its version counter;
// empty with a reason when the hypervisor kept rewriting it or published a zero multiplier.
Readout<PvclockScaling> ReadPvclockScaling(const volatile PvclockTimeInfo& record);

// The record the kernel maps for this process: the first page of the "[vvar_vclock]" mapping
// of /proc/self/maps. The kernel fills that page only when kvm-clock runs in its vDSO mode; a
// read of an unfilled page would raise SIGBUS, so the page is first probed through a pipe, where
// the fault becomes an error code.
Readout<PvclockScaling> ReadVdsoPvclockScaling();

// That record itself, for watching its version; null where ReadVdsoPvclockScaling finds none.
const PvclockTimeInfo* VdsoPvclockRecord();

}  // namespace engine
