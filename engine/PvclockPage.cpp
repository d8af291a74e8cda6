/*
 * Finds the pvclock record that the kernel maps into the process and copies the counter's scaling
 * out of it. The address comes from /proc/self/maps, the page there is probed through a pipe, and
 * only then is the record read, under its version counter. A step that fails ends the path with a
 * reason or a null pointer.
 */
#include "engine/PvclockPage.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <string>

#include "engine/VersionedRead.h"

namespace engine {

namespace {

constexpr const char* kClockPageName = "[vvar_vclock]";

std::uintptr_t ClockPageAddress() {
  std::ifstream maps("/proc/self/maps");
  std::string line;
  while (std::getline(maps, line)) {
    if (line.find(kClockPageName) != std::string::npos) {
      // Parsing stops at the first character that is not a hex digit, so a line starting
      // "7ffd1000-7ffd5000" gives 0x7ffd1000, the start of the mapping.
      return static_cast<std::uintptr_t>(std::stoull(line, nullptr, 16));
    }
  }
  return 0;
}

// Whether the page can be read without a fault: the kernel copies it into a pipe, and a page
// it will not fill makes that copy fail with EFAULT instead of signalling the process.
bool PageReadable(const void* address, std::size_t size) {
  int ends[2];
  if (pipe(ends) != 0) {
    return false;
  }
  // Both ends must stay open across the write: with the read end closed it would raise SIGPIPE.
  // The record's 32 bytes fit an empty pipe, so nobody has to read them.
  const ssize_t written = write(ends[1], address, size);
  close(ends[0]);
  close(ends[1]);
  return written == static_cast<ssize_t>(size);
}

// The record the kernel maps for this process, or null with the reason.
const PvclockTimeInfo* VdsoRecord(const char*& reason) {
  const std::uintptr_t address = ClockPageAddress();
  if (address == 0) {
    reason =
        "no [vvar_vclock] mapping in /proc/self/maps (older kernels map the clock page "
        "elsewhere)";
    return nullptr;
  }
  const auto* record = reinterpret_cast<const PvclockTimeInfo*>(address);
  if (!PageReadable(record, sizeof(PvclockTimeInfo))) {
    reason =
        "the kernel publishes no pvclock page (not a KVM guest, or kvm-clock is not in its "
        "vDSO mode)";
    return nullptr;
  }
  return record;
}

}  // namespace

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
  // PvclockRateHz divides by the multiplier, so a zero must not leave here as a value.
  if (copy->Mul == 0) {
    return Readout<PvclockScaling>::Missing("the pvclock record holds no scaling (multiplier 0)");
  }
  return Readout<PvclockScaling>::Of(*copy);
}

Readout<PvclockScaling> ReadVdsoPvclockScaling() {
  const char* reason = "";
  const PvclockTimeInfo* record = VdsoRecord(reason);
  if (record == nullptr) {
    return Readout<PvclockScaling>::Missing(reason);
  }
  return ReadPvclockScaling(*record);
}

// The pointer leads into the kernel's live mapping, which the caller does not own. Only the
// mapping and the probe are checked here, not the multiplier.
const PvclockTimeInfo* VdsoPvclockRecord() {
  const char* reason = "";
  return VdsoRecord(reason);
}

}  // namespace engine
