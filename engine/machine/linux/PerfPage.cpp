// The kernel's scaling of the counter from the first page of a perf event's mapping: a software
// dummy event of this process (no counting, user space only, which the default
// perf_event_paranoid allows), its page read under the page's lock counter.

#include <linux/perf_event.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "engine/base/VersionedRead.h"
#include "engine/kernel/FileReader.h"
#include "engine/machine/linux/KernelInterfaces.h"

namespace engine {

namespace {

std::string ParanoiaSetting() {
  const std::optional<std::string> value = ReadWholeFile("/proc/sys/kernel/perf_event_paranoid");
  if (value && !Trimmed(*value).empty()) {
    return " (kernel.perf_event_paranoid = " + Trimmed(*value) + ")";
  }
  return "";
}

std::string OpenFailure(int error) {
  if (error == EACCES || error == EPERM) {
    return "perf events not permitted" + ParanoiaSetting();
  }
  if (error == ENOSYS || error == ENOENT || error == EOPNOTSUPP) {
    return "perf events not available in this kernel";
  }
  return std::string("perf_event_open failed: ") + std::strerror(error);
}

// Closes the event and unmaps its page on every way out.
class MappedEvent {
 public:
  MappedEvent(int descriptor, void* page, std::size_t size)
      : descriptor_(descriptor), page_(page), size_(size) {}
  ~MappedEvent() {
    if (page_ != MAP_FAILED) {
      munmap(page_, size_);
    }
    close(descriptor_);
  }
  MappedEvent(const MappedEvent&) = delete;
  MappedEvent& operator=(const MappedEvent&) = delete;
  void* Page() const { return page_; }

 private:
  int descriptor_;
  void* page_;
  std::size_t size_;
};

}  // namespace

Readout<PerfTimeScaling> ReadPerfTimeScaling() {
  perf_event_attr attributes{};
  attributes.size = sizeof attributes;
  attributes.type = PERF_TYPE_SOFTWARE;
  attributes.config = PERF_COUNT_SW_DUMMY;
  attributes.exclude_kernel = 1;
  attributes.exclude_hv = 1;
  const long descriptor = syscall(SYS_perf_event_open, &attributes, 0, -1, -1, 0);
  if (descriptor < 0) {
    return Readout<PerfTimeScaling>::Missing(OpenFailure(errno));
  }
  const auto size = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  MappedEvent event(static_cast<int>(descriptor),
                    mmap(nullptr, size, PROT_READ, MAP_SHARED, static_cast<int>(descriptor), 0),
                    size);
  if (event.Page() == MAP_FAILED) {
    return Readout<PerfTimeScaling>::Missing(std::string("the perf page cannot be mapped: ") +
                                             std::strerror(errno));
  }
  const auto* page = static_cast<const volatile perf_event_mmap_page*>(event.Page());
  const auto fields = ReadUnderVersion([page] { return page->lock; },
                                       [page] {
                                         PerfPageFields read;
                                         read.CapUserTime = page->cap_user_time != 0;
                                         read.TimeMult = page->time_mult;
                                         read.TimeShift = page->time_shift;
                                         return read;
                                       },
                                       false);
  if (!fields) {
    return Readout<PerfTimeScaling>::Missing("the perf page was being rewritten at every read");
  }
  return PerfScalingFrom(*fields);
}

}  // namespace engine
