// kvm-clock's record as the kernel maps it into this process for its vDSO.

#include <unistd.h>

#include <sstream>
#include <string>

#include "engine/machine/linux/SystemHost.h"

namespace engine {

namespace {

constexpr const char* kClockPageName = "[vvar_vclock]";

std::uintptr_t ClockPageAddress() {
  std::istringstream maps(ReadWholeFile("/proc/self/maps").value_or(""));
  std::string line;
  while (std::getline(maps, line)) {
    if (line.find(kClockPageName) != std::string::npos) {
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
  const ssize_t written = write(ends[1], address, size);
  close(ends[0]);
  close(ends[1]);
  return written == static_cast<ssize_t>(size);
}

}  // namespace

Readout<const PvclockTimeInfo*> FindVdsoPvclockRecord() {
  const std::uintptr_t address = ClockPageAddress();
  if (address == 0) {
    return Readout<const PvclockTimeInfo*>::Missing(
        "no [vvar_vclock] mapping in /proc/self/maps (older kernels map the clock page "
        "elsewhere)");
  }
  const auto* record = reinterpret_cast<const PvclockTimeInfo*>(address);
  if (!PageReadable(record, sizeof(PvclockTimeInfo))) {
    return Readout<const PvclockTimeInfo*>::Missing(
        "the kernel publishes no pvclock page (not a KVM guest, or kvm-clock is not in its "
        "vDSO mode)");
  }
  return Readout<const PvclockTimeInfo*>::Of(record);
}

}  // namespace engine
