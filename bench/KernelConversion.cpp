#include "bench/KernelConversion.h"

#include <linux/perf_event.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace bench {

namespace {

// The hypervisor's per-processor time record (the kernel's pvclock_vcpu_time_info): guest
// nanoseconds = system_time + ((counter - tsc_timestamp) scaled by 2^tsc_shift) * mul / 2^32.
struct __attribute__((packed)) PvclockTimeInfo {
  std::uint32_t version;
  std::uint32_t pad0;
  std::uint64_t tscTimestamp;
  std::uint64_t systemTime;
  std::uint32_t tscToSystemMul;
  std::int8_t tscShift;
  std::uint8_t flags;
  std::uint8_t pad[2];
};
static_assert(sizeof(PvclockTimeInfo) == 32);
// The vDSO reads the page only while the hypervisor marks the counter stable across processors.
constexpr std::uint8_t kPvclockTscStable = 1;

// Start address of the mapping of /proc/self/maps named by tag, 0 when there is none.
std::uintptr_t MappingStart(const std::string& tag) {
  std::ifstream maps("/proc/self/maps");
  std::string line;
  while (std::getline(maps, line)) {
    if (line.size() >= tag.size() && line.compare(line.size() - tag.size(), tag.size(), tag) == 0) {
      return static_cast<std::uintptr_t>(std::stoull(line.substr(0, line.find('-')), nullptr, 16));
    }
  }
  return 0;
}

KernelConversion ReadPvclock() {
  // Since Linux 6.13 the vDSO's clock pages have a mapping of their own, the hypervisor's clock
  // page first in it.
  const std::uintptr_t start = MappingStart("[vvar_vclock]");
  if (start == 0) {
    return {std::nullopt, "no [vvar_vclock] mapping (kernel before 6.13?)"};
  }
  const volatile auto* info = reinterpret_cast<const volatile PvclockTimeInfo*>(start);
  std::uint32_t version = 0;
  std::uint32_t mul = 0;
  std::int8_t shift = 0;
  std::uint8_t flags = 0;
  do {
    version = info->version;
    __atomic_thread_fence(__ATOMIC_ACQUIRE);
    mul = info->tscToSystemMul;
    shift = info->tscShift;
    flags = info->flags;
    __atomic_thread_fence(__ATOMIC_ACQUIRE);
  } while ((version & 1) != 0 || version != info->version);
  if (mul == 0) {
    return {std::nullopt, "the hypervisor's clock page is empty"};
  }
  // Counter cycles per nanosecond are 2^32 / mul, scaled by 2^-shift.
  const long double hz = std::ldexp(1.0e9L * 4294967296.0L / mul, -shift);
  std::ostringstream source;
  source << "kvm-clock page: 1e9 * 2^32 / " << mul << " * 2^" << -static_cast<int>(shift)
         << ((flags & kPvclockTscStable) != 0 ? ", counter marked stable" : ", NOT marked stable");
  return {hz, source.str()};
}

KernelConversion ReadPerfTimeConversion() {
  perf_event_attr attr{};
  attr.size = sizeof attr;
  attr.type = PERF_TYPE_SOFTWARE;
  attr.config = PERF_COUNT_SW_DUMMY;
  attr.exclude_kernel = 1;
  attr.exclude_hv = 1;
  const long fd = syscall(SYS_perf_event_open, &attr, 0, -1, -1, 0);
  if (fd < 0) {
    return {std::nullopt, "perf_event_open refused (perf_event_paranoid?)"};
  }
  const long pageSize = sysconf(_SC_PAGESIZE);
  void* page = mmap(nullptr, static_cast<std::size_t>(pageSize), PROT_READ, MAP_SHARED,
                    static_cast<int>(fd), 0);
  KernelConversion result{std::nullopt, "perf_event page not mappable"};
  if (page != MAP_FAILED) {
    const auto* info = static_cast<const volatile perf_event_mmap_page*>(page);
    if (info->cap_user_time != 0 && info->time_mult != 0) {
      // Nanoseconds = cycles * time_mult / 2^time_shift.
      const long double hz =
          std::ldexp(1.0e9L / static_cast<long double>(info->time_mult), info->time_shift);
      std::ostringstream source;
      source << "perf_event page: 1e9 * 2^" << info->time_shift << " / " << info->time_mult;
      result = {hz, source.str()};
    } else {
      result.Source = "perf_event page has no time conversion";
    }
    munmap(page, static_cast<std::size_t>(pageSize));
  }
  close(static_cast<int>(fd));
  return result;
}

}  // namespace

KernelConversion ReadKernelConversion(const std::string& clockSource) {
  if (clockSource == "kvm-clock") {
    return ReadPvclock();
  }
  if (clockSource == "tsc") {
    return ReadPerfTimeConversion();
  }
  return {std::nullopt, "clock source " + clockSource + " is not built on the counter"};
}

}  // namespace bench
