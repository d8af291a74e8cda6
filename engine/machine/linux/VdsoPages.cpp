// The pages the kernel maps into this process for its vDSO: kvm-clock's record and the kernel's
// clock data.

#include <sys/auxv.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <charconv>
#include <optional>
#include <string>
#include <string_view>

#include "engine/machine/linux/KernelInterfaces.h"
#include "engine/machine/linux/Timespec.h"
#include "tscrate/CounterClock.h"

// Valgrind's client requests, where its headers were there at build time: a few instructions that
// do nothing outside valgrind, so the library needs nothing of valgrind's to run.
#if __has_include(<valgrind/memcheck.h>)
#include <valgrind/memcheck.h>
#define TSCRATE_VALGRIND_REQUESTS 1
#else
#define TSCRATE_VALGRIND_REQUESTS 0
#endif

namespace engine {

namespace {

constexpr const char* kClockPageName = "[vvar_vclock]";
constexpr const char* kDataPageName = "[vvar]";
// How much of the data page the layouts read.
constexpr std::size_t kDataBytes = 512;
// Where kernels put the data page, in pages below the vDSO's code: 6 from 6.15 on (four data
// pages, then kvm-clock's and Hyper-V's), 4 on x86 from 5.x to 6.14 (data, the two clock pages, the
// time namespace's), 2 on aarch64. In a time namespace the kernel maps the namespace's own page
// (its offsets, and a sequence that stays odd) where the data was, and the data where the
// namespace's page was: the page after from 6.15 on (5 below the code), the last before (1).
// Outside a namespace those places cannot be read.
constexpr std::size_t kPageBytes = 4096;
constexpr std::uintptr_t kDataPagesBelowVdso[] = {6, 4, 2, 5, 1};
// The same places as pages into the [vvar] mapping, where the list of mappings is read instead.
constexpr std::uintptr_t kDataPagesIntoVvar[] = {0, 1, 3};
// And kvm-clock's record: the first of the two clock pages just below the vDSO from 6.15 on, the
// page after the data page from 5.x to 6.14.
constexpr std::uintptr_t kPvclockPagesBelowVdso[] = {2, 3};

// Calls visit(mapped, first, last) for each mapping of /proc/self/maps whose name (its last
// field) starts with name, with that name and the addresses it spans, until visit returns false.
template <typename Visit>
void ForEachMapping(std::string_view name, Visit visit) {
  const std::string maps = ReadWholeFile("/proc/self/maps").value_or("");
  std::size_t start = 0;
  while (start < maps.size()) {
    std::size_t end = maps.find('\n', start);
    if (end == std::string::npos) {
      end = maps.size();
    }
    const std::string_view line(maps.data() + start, end - start);
    start = end + 1;
    const std::size_t nameAt = line.rfind(' ');
    if (nameAt == std::string_view::npos ||
        line.substr(nameAt + 1).substr(0, name.size()) != name) {
      continue;
    }
    std::uintptr_t first = 0;
    std::uintptr_t last = 0;
    const char* const lineEnd = line.data() + line.size();
    const auto parsed = std::from_chars(line.data(), lineEnd, first, 16);
    if (parsed.ec != std::errc{} || parsed.ptr == lineEnd || *parsed.ptr != '-' ||
        std::from_chars(parsed.ptr + 1, lineEnd, last, 16).ec != std::errc{}) {
      continue;
    }
    if (!visit(line.substr(nameAt + 1), first, last)) {
      return;
    }
  }
}

// Where the mapping of this name starts, in /proc/self/maps; 0 when there is none.
std::uintptr_t MappingStart(const char* name) {
  std::uintptr_t found = 0;
  ForEachMapping(name, [&](std::string_view mapped, std::uintptr_t first, std::uintptr_t) {
    if (mapped != name) {
      return true;
    }
    found = first;
    return false;
  });
  return found;
}

// Under valgrind's memcheck, the kernel's pages for its vDSO ("[vvar]", "[vvar_vclock]") are
// marked defined before anything of ours reads them, once per process. Memcheck cannot know
// what the kernel wrote there, and would report every read of them, every now() among them, as
// one of memory the process was never given. Outside valgrind, and in a build without its
// headers, nothing.
void TellMemcheckOfKernelPages() {
#if TSCRATE_VALGRIND_REQUESTS
  [[maybe_unused]] static const bool told = [] {
    if (RUNNING_ON_VALGRIND == 0) {
      return false;
    }
    ForEachMapping("[vvar", [](std::string_view, std::uintptr_t first, std::uintptr_t last) {
      VALGRIND_MAKE_MEM_DEFINED(reinterpret_cast<const void*>(first), last - first);
      return true;
    });
    return true;
  }();
#endif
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

// The layout in which page holds the kernel's clock data, if any; a page that cannot be read
// holds none. monotonicOffset: the time namespace's, which the kernel's data does not hold.
std::optional<VdsoClockLayout> LayoutIn(const unsigned char* page, std::int64_t monotonicOffset) {
  if (!PageReadable(page, kDataBytes)) {
    return std::nullopt;
  }
  for (const VdsoClockLayout& layout : kVdsoClockLayouts) {
    if (VdsoLayoutPlausible(page, layout, Monotonic() - monotonicOffset)) {
      return layout;
    }
  }
  return std::nullopt;
}

std::uint64_t ReadFenced() {
  return tscrate::CounterClock::ReadFenced();
}

// The hypervisor's record last found, which the kernel's clock under kvm-clock reads the counter
// through.
std::atomic<const PvclockTimeInfo*> knownPvclockRecord{nullptr};

// A reading of the kernel's clock through its clock data and this record of the hypervisor's,
// checked against CLOCK_MONOTONIC; empty when they do not give it.
std::optional<KernelClockReading> ReadThroughPvclock(const PvclockTimeInfo& record,
                                                     std::int64_t monotonicOffset) {
  const Readout<VdsoClockPage>& found = FindVdsoClockPage(monotonicOffset);
  const std::optional<PvclockSnapshot> copy = ReadPvclockSnapshot(record);
  if (!found.Value || !copy) {
    return std::nullopt;
  }
  return ReadAgreedKernelClock(found.Value->Page, found.Value->Layout, ReadFenced, Monotonic,
                               PvclockCycles(record, *copy), monotonicOffset);
}

Readout<VdsoClockPage> LookForVdsoClockPage(std::int64_t monotonicOffset) {
  TellMemcheckOfKernelPages();
  // The data page lies a few pages below the vDSO's code, as many as the kernel's version maps
  // between them (its data, then the hypervisors' clock pages): tried first, since the list of
  // mappings takes the kernel a tenth of a millisecond to write out.
  if (const auto vdso = static_cast<std::uintptr_t>(getauxval(AT_SYSINFO_EHDR)); vdso != 0) {
    for (const std::uintptr_t pages : kDataPagesBelowVdso) {
      const auto* page = reinterpret_cast<const unsigned char*>(vdso - pages * kPageBytes);
      if (const std::optional<VdsoClockLayout> layout = LayoutIn(page, monotonicOffset)) {
        return Readout<VdsoClockPage>::Of(VdsoClockPage{page, *layout});
      }
    }
  }
  const std::uintptr_t address = MappingStart(kDataPageName);
  if (address == 0) {
    return Readout<VdsoClockPage>::Missing("no [vvar] mapping in /proc/self/maps");
  }
  if (!PageReadable(reinterpret_cast<const unsigned char*>(address), kDataBytes)) {
    return Readout<VdsoClockPage>::Missing("the kernel's clock data page cannot be read");
  }
  for (const std::uintptr_t pages : kDataPagesIntoVvar) {
    const auto* page = reinterpret_cast<const unsigned char*>(address + pages * kPageBytes);
    if (const std::optional<VdsoClockLayout> layout = LayoutIn(page, monotonicOffset)) {
      return Readout<VdsoClockPage>::Of(VdsoClockPage{page, *layout});
    }
  }
  return Readout<VdsoClockPage>::Missing(
      "the kernel's clock data is laid out in no way this library knows");
}

}  // namespace

Readout<const PvclockTimeInfo*> FindVdsoPvclockRecord(std::int64_t monotonicOffset) {
  TellMemcheckOfKernelPages();
  // Below the vDSO's code first, as the data page is: a candidate is taken only when it agrees,
  // with the kernel's clock data, with CLOCK_MONOTONIC (which it can only under kvm-clock).
  if (const auto vdso = static_cast<std::uintptr_t>(getauxval(AT_SYSINFO_EHDR)); vdso != 0) {
    for (const std::uintptr_t pages : kPvclockPagesBelowVdso) {
      const auto* record = reinterpret_cast<const PvclockTimeInfo*>(vdso - pages * kPageBytes);
      if (PageReadable(record, sizeof(PvclockTimeInfo)) &&
          ReadThroughPvclock(*record, monotonicOffset)) {
        knownPvclockRecord.store(record, std::memory_order_release);
        return Readout<const PvclockTimeInfo*>::Of(record);
      }
    }
  }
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
  knownPvclockRecord.store(record, std::memory_order_release);
  return Readout<const PvclockTimeInfo*>::Of(record);
}

const Readout<VdsoClockPage>& FindVdsoClockPage(std::int64_t monotonicOffset) {
  // The mapping stays where it is for the process's life, and a child's is at the same place.
  static const Readout<VdsoClockPage> found = LookForVdsoClockPage(monotonicOffset);
  return found;
}

Readout<KernelClockReading> ReadVdsoKernelClock(std::int64_t monotonicOffset) {
  const Readout<VdsoClockPage>& found = FindVdsoClockPage(monotonicOffset);
  if (!found.Value) {
    return Readout<KernelClockReading>::Missing(found.Reason);
  }
  if (const std::optional<KernelClockReading> reading =
          ReadAgreedKernelClock(found.Value->Page, found.Value->Layout, ReadFenced, Monotonic,
                                CounterAsCycles{}, monotonicOffset)) {
    return Readout<KernelClockReading>::Of(*reading);
  }
  if (const PvclockTimeInfo* record = knownPvclockRecord.load(std::memory_order_acquire)) {
    if (const std::optional<KernelClockReading> reading =
            ReadThroughPvclock(*record, monotonicOffset)) {
      return Readout<KernelClockReading>::Of(*reading);
    }
  }
  return Readout<KernelClockReading>::Missing(
      "CLOCK_MONOTONIC is not the kernel's conversion of this counter here");
}

}  // namespace engine
