// The pages the kernel maps into this process for its vDSO: kvm-clock's record and the kernel's
// clock data.

#include <time.h>
#include <unistd.h>

#include <sstream>
#include <string>

#include "cpufreq/CounterClock.h"
#include "engine/base/Timespec.h"
#include "engine/machine/linux/SystemHost.h"

namespace engine {

namespace {

constexpr const char* kClockPageName = "[vvar_vclock]";
constexpr const char* kDataPageName = "[vvar]";
// How much of the data page the layouts read.
constexpr std::size_t kDataBytes = 512;

// Where the mapping of this name starts, in /proc/self/maps; 0 when there is none.
std::uintptr_t MappingStart(const char* name) {
  std::istringstream maps(ReadWholeFile("/proc/self/maps").value_or(""));
  std::string line;
  while (std::getline(maps, line)) {
    const std::size_t at = line.rfind(name);
    if (at != std::string::npos && at + std::char_traits<char>::length(name) == line.size()) {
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

std::int64_t Monotonic() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return NanosecondsOf(now);
}

Readout<VdsoClockPage> LookForVdsoClockPage() {
  const std::uintptr_t address = MappingStart(kDataPageName);
  if (address == 0) {
    return Readout<VdsoClockPage>::Missing("no [vvar] mapping in /proc/self/maps");
  }
  const auto* page = reinterpret_cast<const unsigned char*>(address);
  if (!PageReadable(page, kDataBytes)) {
    return Readout<VdsoClockPage>::Missing("the kernel's clock data page cannot be read");
  }
  for (const VdsoClockLayout& layout : kVdsoClockLayouts) {
    if (VdsoLayoutPlausible(page, layout, Monotonic())) {
      return Readout<VdsoClockPage>::Of(VdsoClockPage{page, layout});
    }
  }
  return Readout<VdsoClockPage>::Missing(
      "the kernel's clock data is laid out in no way this library knows");
}

}  // namespace

Readout<const PvclockTimeInfo*> FindVdsoPvclockRecord() {
  const std::uintptr_t address = MappingStart(kClockPageName);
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

const Readout<VdsoClockPage>& FindVdsoClockPage() {
  // The mapping stays where it is for the process's life, and a child's is at the same place.
  static const Readout<VdsoClockPage> found = LookForVdsoClockPage();
  return found;
}

Readout<KernelClockReading> ReadVdsoKernelClock() {
  const Readout<VdsoClockPage>& found = FindVdsoClockPage();
  if (!found.Value) {
    return Readout<KernelClockReading>::Missing(found.Reason);
  }
  const std::optional<KernelClockReading> reading = ReadAgreedKernelClock(
      found.Value->Page, found.Value->Layout, [] { return cpufreq::CounterClock::ReadFenced(); },
      Monotonic);
  if (!reading) {
    return Readout<KernelClockReading>::Missing(
        "CLOCK_MONOTONIC is not the kernel's conversion of this counter here");
  }
  return Readout<KernelClockReading>::Of(*reading);
}

}  // namespace engine
